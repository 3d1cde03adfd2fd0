/*
 * Builds the Vulkan objects that several parts of the back-end need: shader modules, a
 * single-colour render pass, the one-triangle graphics pipeline, and 2D images with their views.
 * Each function fills a create-info struct and calls through the context's own function table on
 * context.device; images are allocated through the context's VMA allocator instead. The context
 * must therefore already have its device, and for images its allocator. On failure a function
 * returns a null handle, or returns the VkResult with its outputs nulled. A pipeline must name a
 * render pass that has one colour attachment and one subpass, such as the one
 * CreateColourRenderPass builds.
 */
#include "vulkan_objects.h"

#include <vk_mem_alloc.h>

#include "vulkan_context.h"

VkShaderModule CreateVulkanShaderModule(VulkanContext &context, const std::vector<uint32_t> &spirv)
{
    VkShaderModule module = VK_NULL_HANDLE;
    // An empty word list, which is what a failed compile_glsl_to_spirv gives, returns null without
    // calling the device. A compile failure therefore shows up only as a null module.
    if (spirv.empty())
        return module;
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    // codeSize counts bytes but the vector holds 32-bit words: 100 words give 400 bytes.
    info.codeSize = spirv.size() * 4;
    info.pCode = spirv.data();
    // The handle is reset on failure so that callers only need to test it against null.
    if (context.vk.vkCreateShaderModule(context.device, &info, nullptr, &module) != VK_SUCCESS)
        module = VK_NULL_HANDLE;
    return module;
}

VkRenderPass CreateColourRenderPass(VulkanContext &context, VkFormat format, VkImageLayout final_layout)
{
    VkAttachmentDescription colour{};
    colour.format = format;
    colour.samples = VK_SAMPLE_COUNT_1_BIT;
    // Loading clears the attachment, so whoever begins this render pass must pass one clear value;
    // render_frame passes opaque black.
    colour.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    colour.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    colour.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    colour.stencilStoreOp = VK_ATTACHMENT_STORE_OP_STORE;
    // An undefined initial layout lets the pass start whatever layout the image was left in, but
    // the old contents are discarded, which the clear makes harmless.
    colour.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    colour.finalLayout = final_layout;
    VkAttachmentReference ref{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &ref;
    // This external dependency orders the pass's colour writes after the colour-output stage of
    // earlier commands, so they cannot overlap earlier work on the same image at that stage.
    VkSubpassDependency dependency{};
    dependency.srcSubpass = VK_SUBPASS_EXTERNAL;
    dependency.dstSubpass = 0;
    dependency.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependency.dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependency.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    VkRenderPassCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    info.attachmentCount = 1;
    info.pAttachments = &colour;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    info.dependencyCount = 1;
    info.pDependencies = &dependency;
    VkRenderPass render_pass = VK_NULL_HANDLE;
    if (context.vk.vkCreateRenderPass(context.device, &info, nullptr, &render_pass) != VK_SUCCESS)
        render_pass = VK_NULL_HANDLE;
    return render_pass;
}

VkResult CreateVulkanTrianglePipeline(VulkanContext &context, const VulkanTrianglePipeline &description,
                                      VkPipeline *pipeline)
{
    *pipeline = VK_NULL_HANDLE;
    // A null shader module, such as one from a failed compile, is rejected before any Vulkan call;
    // *pipeline has already been set to null.
    if (!description.vertex || !description.fragment)
        return VK_ERROR_INITIALIZATION_FAILED;
    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0].sType = stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = description.vertex;
    stages[0].pName = "main";
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = description.fragment;
    stages[1].pName = "main";
    VkPipelineVertexInputStateCreateInfo noVertices{};
    noVertices.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    VkPipelineInputAssemblyStateCreateInfo assembly{};
    assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    assembly.topology = description.topology;
    // Both are dynamic; these values are never used.
    VkViewport viewport{0, 0, 256, 256, 0, 1};
    // Vulkan still needs one viewport and one scissor counted in the static state even though both
    // are dynamic.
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
    // With clockwise front faces and back-face culling, a triangle whose vertices land clockwise
    // on screen is drawn and a counter-clockwise one is dropped.
    raster.cullMode = VK_CULL_MODE_BACK_BIT;
    raster.frontFace = VK_FRONT_FACE_CLOCKWISE;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    // The zeroed depth-stencil state leaves depth testing, depth writes and stencil all off.
    VkPipelineDepthStencilStateCreateInfo depth{};
    depth.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    VkPipelineColorBlendAttachmentState blendAttachment{};
    // The blend is colour = src × srcAlpha + dst × (1 − srcAlpha). For example, red 1.0 at alpha
    // 0.25 over red 0.2 gives 0.25 + 0.15 = 0.4. Both alpha factors are zero, so the stored alpha
    // becomes 0.
    if (description.blend) {
        blendAttachment.blendEnable = VK_TRUE;
        blendAttachment.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
        blendAttachment.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        blendAttachment.colorBlendOp = VK_BLEND_OP_ADD;
        blendAttachment.srcAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
        blendAttachment.dstAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
        blendAttachment.alphaBlendOp = VK_BLEND_OP_ADD;
    }
    // The write mask is set outside the branch, so pipelines without blending still write all four
    // channels; a zero mask would write nothing at all.
    blendAttachment.colorWriteMask =
        VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    VkPipelineColorBlendStateCreateInfo blend{};
    blend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    blend.attachmentCount = 1;
    blend.pAttachments = &blendAttachment;
    // Viewport and scissor come from vkCmdSetViewport and vkCmdSetScissor at record time, as
    // render_frame does for every pass.
    const VkDynamicState dynamic[2] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamicState{};
    dynamicState.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamicState.dynamicStateCount = 2;
    dynamicState.pDynamicStates = dynamic;

    VkGraphicsPipelineCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.stageCount = 2;
    info.pStages = stages;
    // A null vertex_input gives an input state with no bindings or attributes, so the vertex
    // shader must make its positions itself.
    info.pVertexInputState = description.vertex_input ? description.vertex_input : &noVertices;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewportState;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamicState;
    info.layout = description.layout;
    info.renderPass = description.render_pass;
    // Subpass 0 is the only subpass the render passes built here have.
    info.subpass = 0;
    VkResult result = context.vk.vkCreateGraphicsPipelines(context.device, VK_NULL_HANDLE, 1, &info, nullptr, pipeline);
    if (result != VK_SUCCESS) {
        // Any handle written despite the failure is destroyed, so on error the caller sees only
        // null together with the error code.
        if (*pipeline)
            context.vk.vkDestroyPipeline(context.device, *pipeline, nullptr);
        *pipeline = VK_NULL_HANDLE;
    }
    return result;
}

VkResult CreateVulkanImage2D(VulkanContext &context, uint32_t width, uint32_t height, VkFormat format, uint32_t levels,
                             VkImageUsageFlags usage, VkImage *image, VmaAllocation *allocation)
{
    VkImageCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = levels;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VmaAllocationCreateInfo alloc{};
    // VMA chooses the memory type from the image's usage. No host-access flag is asked for, so the
    // image is never mapped.
    alloc.usage = VMA_MEMORY_USAGE_AUTO;
    VkResult result = vmaCreateImage(context.allocator, &info, &alloc, image, allocation, nullptr);
    // Both outputs are nulled on failure so the caller is never left holding a half-made image.
    if (result != VK_SUCCESS) {
        *image = VK_NULL_HANDLE;
        *allocation = nullptr;
    }
    return result;
}

VkImageView CreateVulkanImageView(VulkanContext &context, VkImage image, VkFormat format, uint32_t levels)
{
    VkImageViewCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    info.image = image;
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    info.format = format;
    // The view covers the colour aspect, mip levels [0, levels) and the single layer 0. levels
    // must not exceed the image's own mip count.
    info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, levels, 0, 1};
    VkImageView view = VK_NULL_HANDLE;
    if (context.vk.vkCreateImageView(context.device, &info, nullptr, &view) != VK_SUCCESS)
        view = VK_NULL_HANDLE;
    return view;
}
