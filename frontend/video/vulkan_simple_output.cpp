#include "vulkan_simple_output.h"

#include "vulkan_context.h"
#include "video/slang/slang_shader.h"
#include "vulkan_swapchain.h"

namespace {
const char *const kVertexShader = R"(#version 450
layout(location = 0) out vec2 texcoord;
vec2 positions[3] = vec2[](vec2(-1.0, -3.0), vec2(3.0, 1.0), vec2(-1.0, 1.0));
vec2 texcoords[3] = vec2[](vec2(0.0, -1.0), vec2(2.0, 1.0), vec2(0.0, 1.0));
void main()
{
    gl_Position = vec4(positions[gl_VertexIndex], 0.0, 1.0);
    texcoord = texcoords[gl_VertexIndex];
}
)";

const char *const kFragmentShader = R"(#version 450
layout(location = 0) in vec2 texcoord;
layout(binding = 0) uniform sampler2D tsampler;
layout(location = 0) out vec4 fragcolor;
void main()
{
    fragcolor = texture(tsampler, texcoord);
}
)";
}  // namespace

VulkanSimpleOutput::VulkanSimpleOutput(VulkanContext &context_, VkFormat format_)
    : context(context_), device(context_.device), swapchain(*context_.swapchain), format(format_)
{
    if (create_pipeline())
        create_frame_resources();
}

VulkanSimpleOutput::~VulkanSimpleOutput()
{
    auto &vk = context.vk;
    context.wait_device_idle();
    textures.clear();
    if (descriptor_pool) {
        vk.vkDestroyDescriptorPool(device, descriptor_pool, nullptr);
        vk.vkDestroySampler(device, linear_sampler, nullptr);
        vk.vkDestroySampler(device, nearest_sampler, nullptr);
    }
    vk.vkDestroyPipeline(device, pipeline, nullptr);
    vk.vkDestroyPipelineLayout(device, pipeline_layout, nullptr);
    vk.vkDestroyDescriptorSetLayout(device, set_layout, nullptr);
}

bool VulkanSimpleOutput::create_pipeline()
{
    auto &vk = context.vk;
    auto module = [&](const char *source, const char *stage) {
        std::vector<uint32_t> spirv = compile_glsl_to_spirv(source, stage);
        VkShaderModule m = VK_NULL_HANDLE;
        if (spirv.empty())
            return m;
        VkShaderModuleCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
        info.codeSize = spirv.size() * 4;
        info.pCode = spirv.data();
        vk.vkCreateShaderModule(device, &info, nullptr, &m);
        return m;
    };
    VkShaderModule vs = module(kVertexShader, "vertex"), fs = module(kFragmentShader, "fragment");

    VkDescriptorSetLayoutBinding binding{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT,
                                         nullptr};
    VkDescriptorSetLayoutCreateInfo setInfo{};
    setInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    setInfo.bindingCount = 1;
    setInfo.pBindings = &binding;
    vk.vkCreateDescriptorSetLayout(device, &setInfo, nullptr, &set_layout);
    VkPipelineLayoutCreateInfo layoutInfo{};
    layoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &set_layout;
    vk.vkCreatePipelineLayout(device, &layoutInfo, nullptr, &pipeline_layout);
    if (!vs || !fs) {
        if (vs)
            vk.vkDestroyShaderModule(device, vs, nullptr);
        if (fs)
            vk.vkDestroyShaderModule(device, fs, nullptr);
        return false;
    }

    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0].sType = stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vs;
    stages[0].pName = "main";
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = fs;
    stages[1].pName = "main";
    VkPipelineVertexInputStateCreateInfo vertexInput{};
    vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    VkPipelineInputAssemblyStateCreateInfo assembly{};
    assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkViewport viewport{0, 0, 256, 256, 0, 1};
    VkRect2D scissor{{0, 0}, {256, 256}};
    VkPipelineViewportStateCreateInfo viewportState{};
    viewportState.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    viewportState.viewportCount = 1;
    viewportState.pViewports = &viewport;
    viewportState.scissorCount = 1;
    viewportState.pScissors = &scissor;
    VkPipelineRasterizationStateCreateInfo raster{};
    raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = VK_CULL_MODE_BACK_BIT;
    raster.frontFace = VK_FRONT_FACE_CLOCKWISE;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo depth{};
    depth.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    VkPipelineColorBlendAttachmentState blendAttachment{};
    blendAttachment.blendEnable = VK_TRUE;
    blendAttachment.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
    blendAttachment.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    blendAttachment.colorBlendOp = VK_BLEND_OP_ADD;
    blendAttachment.srcAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
    blendAttachment.dstAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
    blendAttachment.alphaBlendOp = VK_BLEND_OP_ADD;
    blendAttachment.colorWriteMask =
        VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    VkPipelineColorBlendStateCreateInfo blend{};
    blend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    blend.attachmentCount = 1;
    blend.pAttachments = &blendAttachment;
    const VkDynamicState dynamic[2] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamicState{};
    dynamicState.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamicState.dynamicStateCount = 2;
    dynamicState.pDynamicStates = dynamic;

    VkGraphicsPipelineCreateInfo info{};

    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewportState;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamicState;
    info.layout = pipeline_layout;
    info.renderPass = swapchain.present_render_pass();
    info.subpass = 0;
    VkResult result = vk.vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
    vk.vkDestroyShaderModule(device, vs, nullptr);
    vk.vkDestroyShaderModule(device, fs, nullptr);
    if (result != VK_SUCCESS)
        pipeline = VK_NULL_HANDLE;
    return pipeline != VK_NULL_HANDLE;
}

void VulkanSimpleOutput::create_frame_resources()
{
    auto &vk = context.vk;
    VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 20};
    VkDescriptorPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    poolInfo.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    poolInfo.maxSets = 20;
    poolInfo.poolSizeCount = 1;
    poolInfo.pPoolSizes = &size;
    vk.vkCreateDescriptorPool(device, &poolInfo, nullptr, &descriptor_pool);
    const int wanted = slot_count;
    slot_count = 0;
    for (int i = 0; i < wanted; i++)
        add_slot();
    VkSamplerCreateInfo sampler{};
    sampler.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    sampler.magFilter = sampler.minFilter = VK_FILTER_LINEAR;
    sampler.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
    sampler.addressModeU = sampler.addressModeV = sampler.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    vk.vkCreateSampler(device, &sampler, nullptr, &linear_sampler);
    sampler.magFilter = sampler.minFilter = VK_FILTER_NEAREST;
    vk.vkCreateSampler(device, &sampler, nullptr, &nearest_sampler);
}

void VulkanSimpleOutput::add_slot()
{
    descriptor_sets.push_back(allocate_set());
    textures.push_back(std::make_unique<VulkanTexture>());
    textures.back()->attach(context);
    textures.back()->create(256, 224, format, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE, filter_linear, false);
    slot_count++;
}

VkDescriptorSet VulkanSimpleOutput::allocate_set()
{
    VkDescriptorSetAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    info.descriptorPool = descriptor_pool;
    info.descriptorSetCount = 1;
    info.pSetLayouts = &set_layout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    context.vk.vkAllocateDescriptorSets(device, &info, &set);
    return set;
}

void VulkanSimpleOutput::free_set(VkDescriptorSet set)
{
    if (set)
        context.vk.vkFreeDescriptorSets(device, descriptor_pool, 1, &set);
}

void VulkanSimpleOutput::write_set(VkDescriptorSet set, VkSampler sampler, VkImageView view)
{
    VkDescriptorImageInfo image{sampler, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet write{};
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    write.dstSet = set;
    write.dstBinding = 0;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &image;
    context.vk.vkUpdateDescriptorSets(device, 1, &write, 0, nullptr);
}

bool VulkanSimpleOutput::do_frame_without_swap(const void *pixels, int width, int height, int bytes_per_line, int x,
                                               int y, int viewport_width, int viewport_height)
{
    if (!pipeline || !swapchain.acquire_frame())
        return false;
    auto &vk = context.vk;
    VkCommandBuffer cmd = swapchain.current_command_buffer();
    VkExtent2D extent = swapchain.get_extent();
    // A slot is rewritten only once the frame that last used it is done:
    // the swapchain's fences cover image-count frames, so there are at
    // least as many slots as images.
    while (slot_count < static_cast<int>(swapchain.get_image_count()) && slot_count < 16)
        add_slot();
    VulkanTexture &texture = *textures[current_slot];
    texture.record_upload(cmd, pixels, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                          static_cast<uint32_t>(bytes_per_line));
    swapchain.begin_present_render_pass();
    write_set(descriptor_sets[current_slot], filter_linear ? linear_sampler : nearest_sampler, texture.view);
    vk.vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    vk.vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline_layout, 0, 1,
                               &descriptor_sets[current_slot], 0, nullptr);
    VkViewport viewport{float(x), float(y), float(viewport_width), float(viewport_height), 0.0f, 1.0f};
    vk.vkCmdSetViewport(cmd, 0, 1, &viewport);
    VkRect2D scissor{{0, 0}, extent};
    vk.vkCmdSetScissor(cmd, 0, 1, &scissor);
    vk.vkCmdDraw(cmd, 3, 1, 0, 0);
    swapchain.end_present_render_pass();
    swapchain.submit_frame();
    current_slot = (current_slot + 1) % slot_count;
    return true;
}

VkDescriptorSet VulkanSimpleOutput::register_texture(VulkanTexture &texture)
{
    VkDescriptorSet set = allocate_set();
    if (set)
        write_set(set, linear_sampler, texture.view);
    return set;
}

void VulkanSimpleOutput::draw_texture(VkCommandBuffer cmd, VkDescriptorSet set, float x, float y, float w, float h)
{
    auto &vk = context.vk;
    vk.vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    vk.vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline_layout, 0, 1, &set, 0, nullptr);
    VkViewport viewport{x, y, w, h, 0.0f, 1.0f};
    vk.vkCmdSetViewport(cmd, 0, 1, &viewport);
    VkExtent2D extent = swapchain.get_extent();
    VkRect2D scissor{{0, 0}, extent};
    vk.vkCmdSetScissor(cmd, 0, 1, &scissor);
    vk.vkCmdDraw(cmd, 3, 1, 0, 0);
}
