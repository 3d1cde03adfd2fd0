#version 450
// Nearest texel of the source, times a brightness the user can change.
#pragma parameter BRIGHT "Brightness" 1.0 0.0 2.0 0.05
layout(push_constant) uniform Push {
    vec4 SourceSize;
    vec4 OutputSize;
    float BRIGHT;
} params;
layout(std140, set = 0, binding = 0) uniform UBO {
    mat4 MVP;
} global;
#pragma stage vertex
layout(location = 0) in vec4 Position;
layout(location = 1) in vec2 TexCoord;
layout(location = 0) out vec2 vTexCoord;
void main()
{
    gl_Position = global.MVP * Position;
    vTexCoord = TexCoord;
}
#pragma stage fragment
layout(location = 0) in vec2 vTexCoord;
layout(location = 0) out vec4 FragColor;
layout(set = 0, binding = 2) uniform sampler2D Source;
void main()
{
    vec2 texel = floor(vTexCoord * params.SourceSize.xy) + 0.5;
    FragColor = vec4(texture(Source, texel * params.SourceSize.zw).rgb * params.BRIGHT, 1.0);
}
