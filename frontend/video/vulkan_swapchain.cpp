/*
 * Owns the presentable images and the per-frame recording state: a surface format and render pass
 * chosen on the first rebuild, a view and framebuffer per image, and a command buffer, fence and
 * two semaphores per frame record. A frame goes through acquire_frame, begin_present_render_pass,
 * end_present_render_pass, submit_frame and present_frame, and present_frame advances frame_index.
 * rebuild recreates the swapchain and all records from the surface capabilities and the desired
 * size, image count and vsync setting; acquire_frame, resize and apply_vsync idle the device
 * before calling it. Two free functions choose the image count and the surface format.
 */
#include "vulkan_swapchain.h"

#include <algorithm>
#include <cstdio>
#include <vulkan/vulkan.hpp>

#include "vulkan_context.h"
#include "vulkan_objects.h"

namespace {
// Nanoseconds: about 33 ms, or two frames at 60 Hz, for fences and acquisition, and about 16.7 ms,
// or one frame, for present waits.
constexpr uint64_t kFrameTimeout = 33333333;
constexpr uint64_t kPresentTimeout = 16666666;
// One acquisition rebuilds at most this often, so a surface that reports
// suboptimal after every rebuild cannot hold the thread.
constexpr int kMaxRebuildsPerAcquire = 3;
}  // namespace

// A desired count of -1, any other negative value, or a value below the minimum gives the minimum.
// A maximum of 0 means no upper limit. For example, desired 2 with min 3 gives 3, and desired 10
// with max 8 gives 8.
uint32_t ChooseSwapchainImageCount(int desired, uint32_t minimum, uint32_t maximum)
{
    uint32_t count = desired != -1 && desired >= 0 && static_cast<uint32_t>(desired) >= minimum
                         ? static_cast<uint32_t>(desired)
                         : minimum;
    if (maximum != 0 && count > maximum)
        count = maximum;
    return count;
}

VkSurfaceFormatKHR ChooseSwapchainFormat(const std::vector<VkSurfaceFormatKHR> &offered)
{
    const VkSurfaceFormatKHR wanted{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    // No formats, or a single UNDEFINED entry, is taken to mean any format is allowed. Otherwise
    // the order is an exact BGRA8 match, then RGBA8 in the same colour space, then the first
    // offered.
    if (offered.empty() || (offered.size() == 1 && offered[0].format == VK_FORMAT_UNDEFINED))
        return wanted;
    for (const auto &f : offered)
        if (f.format == wanted.format && f.colorSpace == wanted.colorSpace)
            return wanted;
    for (const auto &f : offered)
        if (f.format == VK_FORMAT_R8G8B8A8_UNORM && f.colorSpace == wanted.colorSpace)
            return f;
    return offered[0];
}

VulkanSwapchain::VulkanSwapchain(VulkanContext &context_) : context(context_) {}

VulkanSwapchain::~VulkanSwapchain()
{
    // Without a device there is nothing to destroy. Otherwise the records go first, then the
    // render pass, then the swapchain.
    if (!context.device)
        return;
    destroy_records();
    if (render_pass)
        context.vk.vkDestroyRenderPass(context.device, render_pass, nullptr);
    destroy_swapchain();
}

bool VulkanSwapchain::create_render_pass()
{
    render_pass = CreateColourRenderPass(context, surface_format.format, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    return render_pass != VK_NULL_HANDLE;
}

void VulkanSwapchain::destroy_records()
{
    auto &vk = context.vk;
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        // Each framebuffer is destroyed before the view it was created with.
        vk.vkDestroyFramebuffer(context.device, it->framebuffer, nullptr);
        vk.vkDestroyImageView(context.device, it->view, nullptr);
    }
    images.clear();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        // Command buffers go back to the context's pool. Every caller of rebuild shown here idles
        // the device first, so none of these objects is still in use.
        vk.vkFreeCommandBuffers(context.device, context.command_pool, 1, &it->command_buffer);
        vk.vkDestroySemaphore(context.device, it->render_finished, nullptr);
        vk.vkDestroySemaphore(context.device, it->image_acquired, nullptr);
        vk.vkDestroyFence(context.device, it->fence, nullptr);
    }
    frames.clear();
}

void VulkanSwapchain::destroy_swapchain()
{
    if (swapchain)
        context.vk.vkDestroySwapchainKHR(context.device, swapchain, nullptr);
    swapchain = VK_NULL_HANDLE;
}

bool VulkanSwapchain::rebuild()
{
    auto &vk = context.vk;
    // Counts every attempt, including ones that fail.
    rebuilds++;
    // The format and render pass are fixed after the first rebuild, so later swapchains keep a
    // format that matches the existing pipelines' render pass.
    if (!render_pass) {
        // The format is chosen once, with the render pass that uses it.
        uint32_t n = 0;
        vk.vkGetPhysicalDeviceSurfaceFormatsKHR(context.physical_device, context.surface, &n, nullptr);
        std::vector<VkSurfaceFormatKHR> formats(n);
        vk.vkGetPhysicalDeviceSurfaceFormatsKHR(context.physical_device, context.surface, &n, formats.data());
        surface_format = ChooseSwapchainFormat(formats);
        if (!create_render_pass())
            return false;
    }
    destroy_records();

    uint32_t n = 0;
    vk.vkGetPhysicalDeviceSurfacePresentModesKHR(context.physical_device, context.surface, &n, nullptr);
    std::vector<VkPresentModeKHR> modes(n);
    vk.vkGetPhysicalDeviceSurfacePresentModesKHR(context.physical_device, context.surface, &n, modes.data());
    // FIFO needs no check because Vulkan requires every surface to support it. Immediate is used
    // only when it is offered and vsync is off.
    immediate_offered = std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_IMMEDIATE_KHR) != modes.end();

    VkSurfaceCapabilitiesKHR caps;
    vk.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(context.physical_device, context.surface, &caps);
    image_count = ChooseSwapchainImageCount(desired_image_count, caps.minImageCount, caps.maxImageCount);
    // A current extent of 0xFFFFFFFF lets the swapchain pick its own size, so the previous or
    // desired extent stays. A desired size overrides either; for example, 4000x3000 against a
    // maximum of 3840x2160 is clamped to 3840x2160.
    if (caps.currentExtent.width != 0xFFFFFFFF)
        extent = caps.currentExtent;
    if (desired_width > 0 && desired_height > 0)
        extent = {static_cast<uint32_t>(desired_width), static_cast<uint32_t>(desired_height)};
    extent.width = std::clamp(extent.width, caps.minImageExtent.width, caps.maxImageExtent.width);
    extent.height = std::clamp(extent.height, caps.minImageExtent.height, caps.maxImageExtent.height);
    // A zero extent, as a minimised surface can report, leaves no swapchain. acquire_frame then
    // fails on its null check before indexing frames until a later rebuild succeeds.
    if (extent.width == 0 || extent.height == 0) {
        std::printf("Extents too small.\n");
        destroy_swapchain();
        return false;
    }

    VkPresentModeKHR mode = !vsync && immediate_offered ? VK_PRESENT_MODE_IMMEDIATE_KHR : VK_PRESENT_MODE_FIFO_KHR;
    destroy_swapchain();
    VkSwapchainCreateInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    info.surface = context.surface;
    info.minImageCount = image_count;
    info.imageFormat = surface_format.format;
    info.imageColorSpace = surface_format.colorSpace;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    // Transfer-source usage lets the swapchain images also be copied from.
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.queueFamilyIndexCount = 1;
    info.pQueueFamilyIndices = &context.queue_family;
    info.preTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    info.presentMode = mode;
    info.clipped = VK_TRUE;
    VkResult result = vk.vkCreateSwapchainKHR(context.device, &info, nullptr, &swapchain);
    // A suboptimal result still produced a usable swapchain.
    if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) {
        swapchain = VK_NULL_HANDLE;
        return false;
    }
    return create_resources();
}

bool VulkanSwapchain::create_resources()
{
    auto &vk = context.vk;
    uint32_t n = 0;
    vk.vkGetSwapchainImagesKHR(context.device, swapchain, &n, nullptr);
    std::vector<VkImage> swapImages(n);
    vk.vkGetSwapchainImagesKHR(context.device, swapchain, &n, swapImages.data());
    // The frame record count is raised to the number of images the driver actually made. For
    // example, asking for 2 and receiving 3 gives 3 records.
    image_count = std::max(image_count, n);

    std::vector<VkCommandBuffer> buffers(image_count);
    VkCommandBufferAllocateInfo alloc{};
    alloc.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    alloc.commandPool = context.command_pool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = image_count;
    vk.vkAllocateCommandBuffers(context.device, &alloc, buffers.data());

    frames.resize(image_count);
    images.resize(n);
    for (uint32_t i = 0; i < image_count; i++) {
        Frame &f = frames[i];
        f.command_buffer = buffers[i];
        VkFenceCreateInfo fence{};
        fence.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
        // Fences start signalled so the first acquire_frame wait on each record returns at once.
        fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
        vk.vkCreateFence(context.device, &fence, nullptr, &f.fence);
        VkSemaphoreCreateInfo semaphore{};
        semaphore.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
        vk.vkCreateSemaphore(context.device, &semaphore, nullptr, &f.image_acquired);
        vk.vkCreateSemaphore(context.device, &semaphore, nullptr, &f.render_finished);
    }
    for (uint32_t i = 0; i < n; i++) {
        Image &img = images[i];
        img.image = swapImages[i];
        VkImageViewCreateInfo view{};
        view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        view.image = img.image;
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = surface_format.format;
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vk.vkCreateImageView(context.device, &view, nullptr, &img.view);
        VkFramebufferCreateInfo fb{};
        fb.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        fb.renderPass = render_pass;
        fb.attachmentCount = 1;
        fb.pAttachments = &img.view;
        fb.width = extent.width;
        fb.height = extent.height;
        fb.layers = 1;
        vk.vkCreateFramebuffer(context.device, &fb, nullptr, &img.framebuffer);
    }
    // Recording restarts at the first record of the new set.
    frame_index = 0;
    return true;
}

bool VulkanSwapchain::acquire_frame()
{
    auto &vk = context.vk;
    // Attempts 0, 1 and 2 may each rebuild after a suboptimal or out-of-date result; attempt 3
    // gives up. That is three rebuilds at most.
    for (int attempt = 0;; attempt++) {
        if (!swapchain || extent.width == 0 || extent.height == 0) {
            std::printf("Extents too small\n");
            return false;
        }
        Frame &f = frames[frame_index];
        // Waits until the last submission made with this record has finished, so its command
        // buffer and semaphores can be reused.
        if (vk.vkWaitForFences(context.device, 1, &f.fence, VK_TRUE, kFrameTimeout) != VK_SUCCESS) {
            std::printf("Timed out waiting for fence.\n");
            return false;
        }
        VkResult result = vk.vkAcquireNextImageKHR(context.device, swapchain, kFrameTimeout, f.image_acquired,
                                                   VK_NULL_HANDLE, &image_index);
        if (result == VK_SUCCESS) {
            // The fence is reset only after a successful acquire. Resetting it earlier would leave
            // it unsignalled after a failed acquire, and the next wait would time out.
            vk.vkResetFences(context.device, 1, &f.fence);
            VkCommandBufferBeginInfo begin{};
            begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
            begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
            vk.vkBeginCommandBuffer(f.command_buffer, &begin);
            return true;
        }
        if (result == VK_TIMEOUT) {
            std::printf("Timed out waiting for swapchain.\n");
            return false;
        }
        if (result == VK_SUBOPTIMAL_KHR || result == VK_ERROR_OUT_OF_DATE_KHR) {
            if (attempt >= kMaxRebuildsPerAcquire)
                return false;
            // A suboptimal acquisition signalled the semaphore; the device
            // idles before the rebuild replaces it.
            context.wait_device_idle();
            if (!rebuild())
                return false;
            continue;
        }
        // Any other result is reported by name through the Vulkan C++ header's to_string.
        std::printf("Unable to acquire swapchain image: %s\n", vk::to_string(vk::Result(result)).c_str());
        return false;
    }
}

void VulkanSwapchain::begin_present_render_pass()
{
    VkClearValue clear{};
    // Clears to opaque black, which is what shows outside any drawn viewport.
    clear.color = {{0.0f, 0.0f, 0.0f, 1.0f}};
    VkRenderPassBeginInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    info.renderPass = render_pass;
    info.framebuffer = images[image_index].framebuffer;
    info.renderArea = {{0, 0}, extent};
    info.clearValueCount = 1;
    info.pClearValues = &clear;
    context.vk.vkCmdBeginRenderPass(current_command_buffer(), &info, VK_SUBPASS_CONTENTS_INLINE);
}

void VulkanSwapchain::end_present_render_pass()
{
    // The hook runs once and is then cleared, so it has to be set again for each frame that needs
    // it.
    if (end_of_render_pass) {
        end_of_render_pass();
        end_of_render_pass = nullptr;
    }
    context.vk.vkCmdEndRenderPass(current_command_buffer());
}

void VulkanSwapchain::submit_frame()
{
    Frame &f = frames[frame_index];
    context.vk.vkEndCommandBuffer(f.command_buffer);
    // The submission waits for the image only at colour output, so uploads recorded earlier can
    // run before the image is available.
    const VkPipelineStageFlags stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &f.image_acquired;
    submit.pWaitDstStageMask = &stage;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &f.command_buffer;
    submit.signalSemaphoreCount = 1;
    submit.pSignalSemaphores = &f.render_finished;
    // The fence signals when the work completes; acquire_frame waits on it the next time this
    // record comes round.
    context.vk.vkQueueSubmit(context.queue, 1, &submit, f.fence);
}

bool VulkanSwapchain::present_frame()
{
    Frame &f = frames[frame_index];
    VkPresentInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &f.render_finished;
    info.swapchainCount = 1;
    info.pSwapchains = &swapchain;
    info.pImageIndices = &image_index;
    VkPresentIdKHR id{};
    id.sType = VK_STRUCTURE_TYPE_PRESENT_ID_KHR;
    // Each present gets an id one higher than the last, and wait_for_present waits for the newest
    // one.
    if (context.present_wait_enabled) {
        present_id++;
        id.swapchainCount = 1;
        id.pPresentIds = &present_id;
        info.pNext = &id;
    }
    VkResult result = context.vk.vkQueuePresentKHR(context.queue, &info);
    // The record index advances even when presenting fails. Only success and suboptimal count as
    // presented.
    frame_index = (frame_index + 1) % image_count;
    return result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR;
}

void VulkanSwapchain::wait_for_present()
{
    if (context.present_wait_enabled && swapchain)
        context.vk.vkWaitForPresentKHR(context.device, swapchain, present_id, kPresentTimeout);
}

bool VulkanSwapchain::resize(int width, int height)
{
    // -1, -1 means the surface's current size. A current width of 0xFFFFFFFF becomes -1 and is
    // rejected below.
    if (width == -1 && height == -1) {
        VkSurfaceCapabilitiesKHR caps;
        context.vk.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(context.physical_device, context.surface, &caps);
        width = static_cast<int>(caps.currentExtent.width);
        height = static_cast<int>(caps.currentExtent.height);
    }
    // Sizes of zero or below, and a size equal to the current extent, return false without
    // rebuilding.
    if (width <= 0 || height <= 0 ||
        (static_cast<uint32_t>(width) == extent.width && static_cast<uint32_t>(height) == extent.height))
        return false;
    desired_width = width;
    desired_height = height;
    if (swapchain)
        context.wait_device_idle();
    return rebuild();
}

void VulkanSwapchain::apply_vsync(bool value)
{
    // Without a swapchain the new value only takes effect at the next rebuild. The result of
    // rebuild is not checked here.
    if (value == vsync)
        return;
    vsync = value;
    if (swapchain) {
        context.wait_device_idle();
        rebuild();
    }
}
