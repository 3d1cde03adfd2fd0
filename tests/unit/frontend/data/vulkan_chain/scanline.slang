#version 450
// Every odd output row at half brightness.
layout(push_constant) uniform Push {
    vec4 SourceSize;
    vec4 OutputSize;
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
    vec3 colour = texture(Source, texel * params.SourceSize.zw).rgb;
    if (mod(floor(vTexCoord.y * params.OutputSize.y), 2.0) == 1.0)
        colour *= 0.5;
    FragColor = vec4(colour, 1.0);
}
