#version 450
layout(push_constant) uniform Push {
    vec4 SourceSize;
    vec4 OriginalHistorySize2;
    vec4 PassFeedbackSize1;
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
layout(set = 0, binding = 3) uniform sampler2D OriginalHistory2;
layout(set = 0, binding = 4) uniform sampler2D Original;
layout(set = 0, binding = 5) uniform sampler2D PassFeedback1;
vec2 centre(vec4 size)
{
    return (floor(vTexCoord * size.xy) + 0.5) * size.zw;
}
void main()
{
    float red = texture(Source, centre(params.SourceSize)).r;
    float green = texture(OriginalHistory2, centre(params.OriginalHistorySize2)).g;
    vec2 uv = centre(params.PassFeedbackSize1);
    float blue = 0.5 * texture(Original, uv).b + 0.5 * texture(PassFeedback1, uv).b;
    FragColor = vec4(red, green, blue, 1.0);
}
