/*
 * Creates and frees the Vulkan objects that draw one slang pass. A SlangPassPipeline is attached
 * to a context and a compiled SlangPass. build_pipeline then makes the render pass, layouts and
 * pipeline from the pass's SPIR-V. build_frame_resources follows, allocating per-slot descriptor
 * sets and uniform buffers from set_layout, so it must come after build_pipeline. ensure_target
 * creates a slot's SlangPassTarget on demand with the format and render_pass from build_pipeline,
 * and recreates it when output_size changes. A target's image is sampled through a view over every
 * mip level and drawn through a one-level view.
 */
#include "slang_pass_pipeline.h"

#include <algorithm>
#include <cstdio>
#include <vk_mem_alloc.h>

#include "vulkan_context.h"
#include "vulkan_objects.h"
#include "vulkan_swapchain.h"
#include "vulkan_texture.h"

// Only stores the context. It must precede create, and release does nothing while it is unset.
void SlangPassTarget::attach(VulkanContext &context_) { context = &context_; }

bool SlangPassTarget::create(uint32_t width_, uint32_t height_, VkFormat format_, VkRenderPass render_pass,
                             bool mipmap_)
{
    auto &vk = context->vk;
    mipmap = mipmap_;
    format = format_;
    // levels sizes both the image and the sampling view, so a mipmapped target is sampled across
    // its whole chain.
    levels = VulkanMipLevels(width_, height_, mipmap);

    // Transfer destination serves clear_to_black, transfer source serves the mip chain copies,
    // sampled serves later passes, and colour attachment serves drawing.
    if (CreateVulkanImage2D(*context, width_, height_, format, levels,
                            VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                                VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                            &image, &allocation) != VK_SUCCESS)
        return false;
    // Set only once the image exists.
    width = width_;
    height = height_;
    sampling_view = CreateVulkanImageView(*context, image, format, levels);
    // A framebuffer attachment view may cover only one mip level, so drawing goes through a
    // second, one-level view.
    rendering_view = CreateVulkanImageView(*context, image, format, 1);

    VkFramebufferCreateInfo fb{};
    fb.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
    fb.renderPass = render_pass;
    fb.attachmentCount = 1;
    fb.pAttachments = &rendering_view;
    fb.width = width;
    fb.height = height;
    fb.layers = 1;
    vk.vkCreateFramebuffer(context->device, &fb, nullptr, &framebuffer);
    // A new image holds no picture yet.
    written = 0;
    // Returns false when any view or the framebuffer is null. The image stays allocated and
    // release frees it.
    return sampling_view && rendering_view && framebuffer;
}

void SlangPassTarget::clear_to_black(VkCommandBuffer cmd)
{
    // Covers every mip level of the single layer, so the clear blacks out the whole chain.
    const VkImageSubresourceRange all{VK_IMAGE_ASPECT_COLOR_BIT, 0, levels, 0, 1};
    // Starting from the undefined layout lets the driver discard the old contents, which the clear
    // overwrites anyway.
    record_layout_transition(*context, cmd, image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                             all);
    const VkClearColorValue black{{0.0f, 0.0f, 0.0f, 1.0f}};
    context->vk.vkCmdClearColorImage(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &black, 1, &all);
    record_layout_transition(*context, cmd, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                             VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, all);
    // The layout value is non-zero, so it marks the target as written.
    written = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
}

void SlangPassTarget::build_mip_chain(VkCommandBuffer cmd)
{
    // A target that isn't mipmapped, or has no image yet, has no chain to fill.
    if (!mipmap || !image)
        return;
    // Assumes level 0 sits in the shader-read layout, which is the final layout build_pipeline
    // gives the pass's render pass. It moves to transfer source so record_mip_chain can read it.
    record_layout_transition_base_level(*context, cmd, image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                        VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    record_mip_chain(*context, cmd, image, width, height, levels);
}

void SlangPassTarget::release()
{
    // Targets that were never attached, and contexts without a device, are left untouched.
    if (!context || !context->device)
        return;
    auto &vk = context->vk;
    // Destroyed in reverse order of dependence: the framebuffer uses the rendering view, and both
    // views use the image.
    if (framebuffer)
        vk.vkDestroyFramebuffer(context->device, framebuffer, nullptr);
    if (rendering_view)
        vk.vkDestroyImageView(context->device, rendering_view, nullptr);
    if (sampling_view)
        vk.vkDestroyImageView(context->device, sampling_view, nullptr);
    if (image)
        vmaDestroyImage(context->allocator, image, allocation);
    framebuffer = VK_NULL_HANDLE;
    rendering_view = sampling_view = VK_NULL_HANDLE;
    image = VK_NULL_HANDLE;
    allocation = nullptr;
    width = height = 0;
    // Zeroing everything makes a second release a no-op and lets ensure_target see the slot as
    // empty.
    written = 0;
}

void record_pass_barrier(const VulkanContext &context, VkCommandBuffer cmd)
{
    // The pass's colour writes and the copies after it (feedback, mip
    // chain) must be visible to whatever samples them next, in this frame
    // or the next one.
    VkMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
    // A global memory barrier rather than an image barrier, so one call covers every target and
    // copy recorded before it. Fragment shader reads are the only destination, matching the
    // sampler bindings that create_layouts exposes to the fragment stage.
    context.vk.vkCmdPipelineBarrier(cmd,
                                    VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT |
                                        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
                                    VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 1, &barrier, 0, nullptr, 0, nullptr);
}

SlangPassPipeline::~SlangPassPipeline()
{
    // A pipeline that was never attached owns nothing.
    if (!context || !device)
        return;
    auto &vk = context->vk;
    // Frames in flight may still use the slots' sets, buffers and targets, so the device must go
    // idle before anything is destroyed.
    context->wait_device_idle();
    for (FrameSlot &slot : frame_slots)
        release_slot(slot);
    if (pipeline)
        vk.vkDestroyPipeline(device, pipeline, nullptr);
    if (pipeline_layout)
        vk.vkDestroyPipelineLayout(device, pipeline_layout, nullptr);
    if (set_layout)
        vk.vkDestroyDescriptorSetLayout(device, set_layout, nullptr);
    if (render_pass)
        vk.vkDestroyRenderPass(device, render_pass, nullptr);
    if (sampler)
        vk.vkDestroySampler(device, sampler, nullptr);
}

void SlangPassPipeline::release_slot(FrameSlot &slot)
{
    // vkFreeDescriptorSets is valid only on a pool created with
    // VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT, so the pool passed to
    // build_frame_resources needs that flag.
    if (slot.descriptor_set && descriptor_pool)
        context->vk.vkFreeDescriptorSets(device, descriptor_pool, 1, &slot.descriptor_set);
    slot.descriptor_set = VK_NULL_HANDLE;
    slot.target.release();
    if (slot.uniform_buffer)
        vmaDestroyBuffer(context->allocator, slot.uniform_buffer, slot.uniform_allocation);
    slot.uniform_buffer = VK_NULL_HANDLE;
    slot.uniform_allocation = nullptr;
}

// Keeps pointers only, so the context and the pass must outlive this object. device is copied at
// this point, so the context must already have its device.
void SlangPassPipeline::attach(VulkanContext &context_, const SlangPass &pass_)
{
    context = &context_;
    device = context_.device;
    pass = &pass_;
}

bool SlangPassPipeline::create_layouts()
{
    // Example: a ubo_size of 64 at binding 0 and samplers at bindings 1 and 2 give three bindings.
    // The uniform buffer is visible to all graphics stages, and the samplers only to the fragment
    // stage.
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    if (pass->ubo_size != 0)
        bindings.push_back(
            {pass->ubo_binding, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_ALL_GRAPHICS, nullptr});
    for (const SlangSampler &s : pass->samplers)
        bindings.push_back({static_cast<uint32_t>(s.binding), VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1,
                            VK_SHADER_STAGE_FRAGMENT_BIT, nullptr});
    VkDescriptorSetLayoutCreateInfo setInfo{};
    setInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    setInfo.bindingCount = static_cast<uint32_t>(bindings.size());
    setInfo.pBindings = bindings.data();
    if (context->vk.vkCreateDescriptorSetLayout(device, &setInfo, nullptr, &set_layout) != VK_SUCCESS)
        return false;

    // A push constant range must have a non-zero size, so the range is built here but attached
    // only when the pass uses push constants.
    VkPushConstantRange range{VK_SHADER_STAGE_ALL_GRAPHICS, 0, static_cast<uint32_t>(pass->push_constant_size)};
    VkPipelineLayoutCreateInfo layoutInfo{};
    layoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &set_layout;
    if (pass->push_constant_size != 0) {
        layoutInfo.pushConstantRangeCount = 1;
        layoutInfo.pPushConstantRanges = &range;
    }
    return context->vk.vkCreatePipelineLayout(device, &layoutInfo, nullptr, &pipeline_layout) == VK_SUCCESS;
}

bool SlangPassPipeline::build_pipeline(bool final)
{
    auto &vk = context->vk;
    // Kept so that ensure_target creates images matching this render pass.
    format = slang_pass_format(*pass);
    render_pass = CreateColourRenderPass(*context, format, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    if (!render_pass || !create_layouts()) {
        std::printf("Failed to create pipeline for shader: %s\n", pass->path.c_str());
        return false;
    }
    // The modules are needed only while the pipeline is built, and are destroyed right after it
    // whether or not that succeeded.
    VkShaderModule vs = CreateVulkanShaderModule(*context, pass->vertex_spirv);
    VkShaderModule fs = CreateVulkanShaderModule(*context, pass->fragment_spirv);

    // Each vertex is 6 floats (24 bytes). Location 0 reads four floats at byte 0, and location 1
    // reads two floats at byte 16.
    const VkVertexInputBindingDescription binding{0, 6 * sizeof(float), VK_VERTEX_INPUT_RATE_VERTEX};
    const VkVertexInputAttributeDescription attributes[2] = {{0, 0, VK_FORMAT_R32G32B32A32_SFLOAT, 0},
                                                             {1, 0, VK_FORMAT_R32G32_SFLOAT, 4 * sizeof(float)}};
    VkPipelineVertexInputStateCreateInfo vertexInput{};
    vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vertexInput.vertexBindingDescriptionCount = 1;
    vertexInput.pVertexBindingDescriptions = &binding;
    vertexInput.vertexAttributeDescriptionCount = 2;
    vertexInput.pVertexAttributeDescriptions = attributes;
    VulkanTrianglePipeline description;
    description.vertex = vs;
    description.fragment = fs;
    description.layout = pipeline_layout;
    // A final pass draws straight into the swapchain, so its pipeline must match the present
    // render pass instead of this pass's own.
    description.render_pass = final ? context->swapchain->present_render_pass() : render_pass;
    description.vertex_input = &vertexInput;
    description.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    VkPipeline made = VK_NULL_HANDLE;
    VkResult result = CreateVulkanTrianglePipeline(*context, description, &made);
    if (vs)
        vk.vkDestroyShaderModule(device, vs, nullptr);
    if (fs)
        vk.vkDestroyShaderModule(device, fs, nullptr);
    if (result != VK_SUCCESS) {
        std::printf("Failed to create pipeline for shader: %s\n", pass->path.c_str());
        return false;
    }
    pipeline = made;
    return true;
}

bool SlangPassPipeline::build_frame_resources(VkDescriptorPool pool)
{
    auto &vk = context->vk;
    bool ok = true;
    // release_slot still frees old sets with the previous pool, and only then is descriptor_pool
    // switched to the new one. Calling this again therefore replaces every slot's resources.
    for (FrameSlot &slot : frame_slots) {
        release_slot(slot);
        descriptor_pool = pool;
        VkDescriptorSetAllocateInfo alloc{};
        alloc.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        alloc.descriptorPool = pool;
        alloc.descriptorSetCount = 1;
        alloc.pSetLayouts = &set_layout;
        // A failure doesn't stop the loop: the other slots are still built, and the false result
        // reports the failure.
        if (vk.vkAllocateDescriptorSets(device, &alloc, &slot.descriptor_set) != VK_SUCCESS) {
            slot.descriptor_set = VK_NULL_HANDLE;
            ok = false;
        }
        if (pass->ubo_size != 0) {
            VkBufferCreateInfo buffer{};
            buffer.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
            buffer.size = pass->ubo_size;
            buffer.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
            buffer.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
            VmaAllocationCreateInfo memory{};
            // Host-visible memory for sequential writes lets each frame write its uniforms from
            // the CPU.
            memory.flags = VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT;
            memory.requiredFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
            if (vmaCreateBuffer(context->allocator, &buffer, &memory, &slot.uniform_buffer, &slot.uniform_allocation,
                                nullptr) != VK_SUCCESS) {
                slot.uniform_buffer = VK_NULL_HANDLE;
                slot.uniform_allocation = nullptr;
                ok = false;
            }
        }
        // Only the context is handed over; images are made later by ensure_target.
        slot.target.attach(*context);
    }
    // Zeroed bytes, sized to match the push constant range in the pipeline layout.
    push_constants.assign(pass->push_constant_size, 0);

    VkSamplerCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    info.magFilter = info.minFilter = pass->filter_linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    // Linear mip selection with a maxLod of 1000 lets sampling reach every level of a mipmapped
    // input; with a single level it resolves to level 0.
    info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
    info.addressModeU = info.addressModeV = info.addressModeW = address_mode_from_wrap_mode(pass->wrap_mode);
    info.maxLod = 1000.0f;
    info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    // Destroying the previous sampler lets repeated calls replace it.
    if (sampler)
        vk.vkDestroySampler(device, sampler, nullptr);
    sampler = VK_NULL_HANDLE;
    if (vk.vkCreateSampler(device, &info, nullptr, &sampler) != VK_SUCCESS) {
        sampler = VK_NULL_HANDLE;
        ok = false;
    }
    return ok;
}

// slot must be below kFrameSlots.
void SlangPassPipeline::ensure_target(int slot, bool mipmap)
{
    SlangPassTarget &target = frame_slots[static_cast<size_t>(slot)].target;
    // Example: a 640x480 target is kept while output_size stays 640x480, and is rebuilt when it
    // becomes 800x600. A change of the mipmap flag alone does not rebuild it.
    if (target.image && target.width == static_cast<uint32_t>(output_size.width) &&
        target.height == static_cast<uint32_t>(output_size.height))
        return;
    target.release();
    target.create(static_cast<uint32_t>(output_size.width), static_cast<uint32_t>(output_size.height), format,
                  render_pass, mipmap);
}
