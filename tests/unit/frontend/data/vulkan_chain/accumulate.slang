#version 450
layout(push_constant) uniform Push {
    vec4 SourceSize;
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
layout(set = 0, binding = 3) uniform sampler2D AccumFeedback;
void main()
{
    vec2 uv = (floor(vTexCoord * params.SourceSize.xy) + 0.5) * params.SourceSize.zw;
    FragColor = vec4(0.5 * texture(Source, uv).r + 0.5 * texture(AccumFeedback, uv).r, 0.0, 0.0, 1.0);
}
