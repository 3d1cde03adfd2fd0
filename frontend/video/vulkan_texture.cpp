/*
 * Creates and fills sampled 2D textures for the Vulkan back-end. create makes the image, a
 * host-visible staging buffer sized for level 0, the view and the sampler. record_upload packs the
 * caller's rows into the staging buffer, records a copy into level 0 and, when there are more
 * levels, hands off to record_mip_chain, which blits each level from the one above. upload_now
 * wraps record_upload in a one-time command buffer and waits on the queue. Every layout change
 * goes through record_layout_transition, which takes both sides' stage and access from
 * VulkanLayoutStage; attach must precede create, and release frees what create made.
 */
#include "vulkan_texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vk_mem_alloc.h>

#include "vulkan_context.h"
#include "vulkan_objects.h"

uint32_t VulkanMipLevels(uint32_t width, uint32_t height, bool mipmap)
{
    if (!mipmap)
        return 1;
    // The larger side's log2, truncated: 256x224 gives 8 levels, and 300x200 gives log2(300)≈8.2,
    // also 8.
    const uint32_t levels = static_cast<uint32_t>(std::log2(static_cast<double>(std::max(width, height))));
    // A 1x1 image gives log2(1)=0, which is raised to 1.
    return std::max(levels, 1u);
}

void VulkanLayoutStage(VkImageLayout layout, VkPipelineStageFlags &stage, VkAccessFlags &access)
{
    // Layouts not listed here give stage 0 and no access.
    switch (layout) {
    // Nothing has to be waited for, since contents in this layout are discarded.
    case VK_IMAGE_LAYOUT_UNDEFINED:
        stage = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
        access = 0;
        break;
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL:
        stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        access = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        break;
    case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL:
        stage = VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
        access = VK_ACCESS_SHADER_READ_BIT;
        break;
    case VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL:
        stage = VK_PIPELINE_STAGE_TRANSFER_BIT;
        access = VK_ACCESS_TRANSFER_READ_BIT;
        break;
    case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL:
        stage = VK_PIPELINE_STAGE_TRANSFER_BIT;
        access = VK_ACCESS_TRANSFER_WRITE_BIT;
        break;
    case VK_IMAGE_LAYOUT_PREINITIALIZED:
        stage = VK_PIPELINE_STAGE_HOST_BIT;
        access = VK_ACCESS_HOST_WRITE_BIT;
        break;
    case VK_IMAGE_LAYOUT_PRESENT_SRC_KHR:
        stage = VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
        access = 0;
        break;
    case VK_IMAGE_LAYOUT_FRAGMENT_SHADING_RATE_ATTACHMENT_OPTIMAL_KHR:
        stage = VK_PIPELINE_STAGE_FRAGMENT_SHADING_RATE_ATTACHMENT_BIT_KHR;
        access = VK_ACCESS_FRAGMENT_SHADING_RATE_ATTACHMENT_READ_BIT_KHR;
        break;
    case VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL:
        stage = VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
        access = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
        break;
    default:
        stage = 0;
        access = 0;
        break;
    }
}

void record_layout_transition(const VulkanContext &context, VkCommandBuffer cmd, VkImage image,
                              VkImageLayout old_layout, VkImageLayout new_layout, const VkImageSubresourceRange &range)
{
    VkPipelineStageFlags srcStage, dstStage;
    VkImageMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    // The source side comes from the old layout and the destination side from the new one, so the
    // barrier orders the old use before the new use.
    VulkanLayoutStage(old_layout, srcStage, barrier.srcAccessMask);
    VulkanLayoutStage(new_layout, dstStage, barrier.dstAccessMask);
    barrier.oldLayout = old_layout;
    barrier.newLayout = new_layout;
    // Queue family indices 0 and 0: no ownership transfer.
    barrier.image = image;
    barrier.subresourceRange = range;
    // One image barrier, with no global or buffer barriers and no dependency flags.
    context.vk.vkCmdPipelineBarrier(cmd, srcStage, dstStage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

void record_layout_transition_base_level(const VulkanContext &context, VkCommandBuffer cmd, VkImage image,
                                         VkImageLayout old_layout, VkImageLayout new_layout)
{
    // Colour aspect, mip level 0, one layer.
    record_layout_transition(context, cmd, image, old_layout, new_layout, {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1});
}

void record_mip_chain(const VulkanContext &context, VkCommandBuffer cmd, VkImage image, uint32_t width, uint32_t height,
                      uint32_t levels)
{
    auto level = [](uint32_t i) { return VkImageSubresourceRange{VK_IMAGE_ASPECT_COLOR_BIT, i, 1, 0, 1}; };
    // w and h always hold the size of level i-1, the blit source.
    int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
    for (uint32_t i = 1; i < levels; i++) {
        // From level 2 on, the source level was the previous blit's destination, so it moves from
        // transfer-destination to transfer-source; level 0 arrives already in the source layout.
        if (i >= 2)
            record_layout_transition(context, cmd, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                     VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, level(i - 1));
        // The destination level is written whole, so its old contents are discarded.
        record_layout_transition(context, cmd, image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                 level(i));
        // Halved, rounded down, never below 1: 300x7 goes to 150x3, then 75x1, then 37x1.
        const int32_t nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
        VkImageBlit blit{};
        blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, i - 1, 0, 1};
        blit.srcOffsets[1] = {w, h, 1};
        blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, i, 0, 1};
        blit.dstOffsets[1] = {nw, nh, 1};
        context.vk.vkCmdBlitImage(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, image,
                                  VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
        // Once the blit has read level i-1, nothing else writes it, so it can be sampled.
        record_layout_transition(context, cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                 VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, level(i - 1));
        w = nw;
        h = nh;
    }
    // After the loop, the last level is still a blit destination; with fewer than two levels the
    // loop never ran and level 0 is still in the source layout.
    if (levels >= 2)
        record_layout_transition(context, cmd, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                 VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, level(levels - 1));
    else
        record_layout_transition(context, cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                 VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, level(0));
}

// Only the pointer is kept; the destructor's release reads it, so the context must outlive the
// texture.
void VulkanTexture::attach(VulkanContext &context_) { context = &context_; }

void VulkanTexture::create(uint32_t width_, uint32_t height_, VkFormat format_, VkSamplerAddressMode address_mode_,
                           bool linear_, bool mipmap_)
{
    auto &vk = context->vk;
    mipmap = mipmap_;
    address_mode = address_mode_;
    linear = linear_;
    format = format_;
    // The level count is fixed before the image is made and is reused by the view and by every
    // upload.
    levels = VulkanMipLevels(width_, height_, mipmap);

    CreateVulkanImage2D(*context, width_, height_, format, levels,
                        VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                        &image, &image_allocation);

    // Bytes per texel are 2 for R5G6B5 and 4 for any other format, for level 0 only: 256x224 at 4
    // bytes gives 229376.
    staging_size = static_cast<uint64_t>(width_) * height_ * (format == VK_FORMAT_R5G6B5_UNORM_PACK16 ? 2 : 4);
    VkBufferCreateInfo buffer{};
    buffer.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    buffer.size = staging_size;
    buffer.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    buffer.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VmaAllocationCreateInfo bufferAlloc{};
    // Sequential host writes match record_upload, which fills the buffer with row-by-row memcpy.
    bufferAlloc.flags = VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT;
    bufferAlloc.usage = VMA_MEMORY_USAGE_AUTO_PREFER_HOST;
    bufferAlloc.requiredFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    vmaCreateBuffer(context->allocator, &buffer, &bufferAlloc, &staging_buffer, &staging_allocation, nullptr);

    view = CreateVulkanImageView(*context, image, format, levels);
    width = width_;
    height = height_;

    VkSamplerCreateInfo samplerInfo{};

    samplerInfo.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    samplerInfo.magFilter = samplerInfo.minFilter = linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    samplerInfo.mipmapMode = mipmap ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    samplerInfo.addressModeU = samplerInfo.addressModeV = samplerInfo.addressModeW = address_mode;
    // A large maxLod leaves every mip level reachable; 0 restricts sampling to level 0.
    samplerInfo.maxLod = mipmap ? 10000.0f : 0.0f;
    samplerInfo.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
    vk.vkCreateSampler(context->device, &samplerInfo, nullptr, &sampler);
}

void VulkanTexture::record_upload(VkCommandBuffer cmd, const void *pixels, uint32_t width_, uint32_t height_,
                                  uint32_t stride)
{
    // A size change rebuilds every object, keeping this texture's format, address mode, filter and
    // mipmap settings.
    if (width_ != width || height_ != height) {
        release();
        create(width_, height_, format, address_mode, linear, mipmap);
    }
    // Same bytes-per-texel rule as the staging size in create.
    const uint32_t b = format == VK_FORMAT_R5G6B5_UNORM_PACK16 ? 2 : 4;
    const size_t row = static_cast<size_t>(width) * b;
    // A stride of 0 means the source rows are packed with no padding.
    if (stride == 0)
        stride = static_cast<uint32_t>(row);
    void *mapped = nullptr;
    vmaMapMemory(context->allocator, staging_allocation, &mapped);
    // Rows are copied one at a time, so the source stride may exceed a row; at width 200 with 4
    // bytes and a stride of 1024, 224 padding bytes per row are skipped.
    for (uint32_t y = 0; y < height; y++)
        std::memcpy(static_cast<uint8_t *>(mapped) + y * row, static_cast<const uint8_t *>(pixels) + size_t(y) * stride,
                    row);
    vmaUnmapMemory(context->allocator, staging_allocation);
    // Flushing the packed area makes the writes visible when the memory is not host-coherent.
    vmaFlushAllocation(context->allocator, staging_allocation, 0, row * height);

    auto &vk = context->vk;
    auto level = [](uint32_t i) { return VkImageSubresourceRange{VK_IMAGE_ASPECT_COLOR_BIT, i, 1, 0, 1}; };
    // Level 0 is replaced whole by the copy, so its earlier contents and layout are discarded.
    record_layout_transition(*context, cmd, image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                             level(0));
    VkBufferImageCopy copy{};
    // bufferRowLength and bufferImageHeight stay 0, so the buffer is read as tightly packed rows
    // of imageExtent.
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {width, height, 1};
    vk.vkCmdCopyBufferToImage(cmd, staging_buffer, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);

    // With one level, level 0 goes straight from the copy to shader reads.
    if (levels < 2) {
        record_layout_transition(*context, cmd, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                 VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, level(0));
        return;
    }
    // record_mip_chain expects level 0 in the transfer-source layout.
    record_layout_transition(*context, cmd, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                             VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, level(0));
    record_mip_chain(*context, cmd, image, width, height, levels);
}

void VulkanTexture::upload_now(const void *pixels, uint32_t width_, uint32_t height_, uint32_t stride)
{
    auto &vk = context->vk;
    VkCommandBufferAllocateInfo alloc{};
    alloc.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    alloc.commandPool = context->command_pool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    VkCommandBuffer cmd;
    vk.vkAllocateCommandBuffers(context->device, &alloc, &cmd);
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vk.vkBeginCommandBuffer(cmd, &begin);
    // record_upload may recreate the texture before recording if the size changed.
    record_upload(cmd, pixels, width_, height_, stride);
    vk.vkEndCommandBuffer(cmd);
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cmd;
    // No fence is used; the queue wait below blocks until the copy has run, so the command buffer
    // can be freed at once and the staging buffer reused.
    vk.vkQueueSubmit(context->queue, 1, &submit, VK_NULL_HANDLE);
    vk.vkQueueWaitIdle(context->queue);
    vk.vkFreeCommandBuffers(context->device, context->command_pool, 1, &cmd);
}

void VulkanTexture::drop_staging()
{
    // A staging_size of 0 marks that no buffer exists, so a second call does nothing.
    if (staging_size == 0)
        return;
    vmaDestroyBuffer(context->allocator, staging_buffer, staging_allocation);
    staging_buffer = VK_NULL_HANDLE;
    staging_allocation = nullptr;
    staging_size = 0;
}

void VulkanTexture::release()
{
    // Without a context, device or allocator, nothing is freed and the handles are left as they
    // are.
    if (!context || !context->device || !context->allocator)
        return;
    auto &vk = context->vk;
    if (sampler)
        vk.vkDestroySampler(context->device, sampler, nullptr);
    sampler = VK_NULL_HANDLE;
    // A nonzero size marks that the image and view exist.
    if (width != 0 || height != 0) {
        vk.vkDestroyImageView(context->device, view, nullptr);
        vmaDestroyImage(context->allocator, image, image_allocation);
        view = VK_NULL_HANDLE;
        image = VK_NULL_HANDLE;
        image_allocation = nullptr;
        // A zero size makes the next record_upload with a nonzero size rebuild everything.
        width = height = 0;
    }
    drop_staging();
}
