// The presentation side of the Vulkan back-end: the window's swapchain, the
// render pass that draws into its images, and the per-frame command buffer,
// fence and semaphores. Rebuilt when vsync, the window size or the surface
// asks for it.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>
#include <vulkan/vulkan.h>

class VulkanContext;

// The number of images to ask for: the desired count when set (not -1) and
// not below the surface's minimum, else the minimum; never above the
// surface's maximum (0: no maximum).
uint32_t ChooseSwapchainImageCount(int desired, uint32_t minimum, uint32_t maximum);
// The colour format: B8G8R8A8_UNORM when the surface offers it (or leaves
// the choice open), else the surface's first format.
VkSurfaceFormatKHR ChooseSwapchainFormat(const std::vector<VkSurfaceFormatKHR> &offered);

class VulkanSwapchain {
public:
    explicit VulkanSwapchain(VulkanContext &context);
    ~VulkanSwapchain();

    bool rebuild();
    void apply_vsync(bool value);
    bool resize(int width, int height);
    bool acquire_frame();
    VkCommandBuffer current_command_buffer() const { return frames[frame_index].command_buffer; }
    VkImage current_image() const { return images[image_index].image; }
    // Signalled when the frame being recorded has executed.
    VkFence current_fence() const { return frames[frame_index].fence; }
    VkRenderPass present_render_pass() const { return render_pass; }
    VkExtent2D get_extent() const { return extent; }
    void begin_present_render_pass();
    void set_overlay_callback(const std::function<void()> &callback) { end_of_render_pass = callback; }
    void end_present_render_pass();
    void submit_frame();
    bool present_frame();
    void wait_for_present();

    uint32_t get_image_count() const { return image_count; }
    uint32_t get_frame_index() const { return frame_index; }
    VkFormat get_format() const { return surface_format.format; }
    int desired_image_count = -1;
    // Rebuilds so far, for the tests.
    int rebuilds = 0;

private:
    struct Frame {
        VkFence fence = VK_NULL_HANDLE;
        VkSemaphore image_acquired = VK_NULL_HANDLE;
        VkSemaphore render_finished = VK_NULL_HANDLE;
        VkCommandBuffer command_buffer = VK_NULL_HANDLE;
    };
    struct Image {
        VkImage image = VK_NULL_HANDLE;
        VkImageView view = VK_NULL_HANDLE;
        VkFramebuffer framebuffer = VK_NULL_HANDLE;
    };

    bool create_render_pass();
    void destroy_records();
    void destroy_swapchain();
    bool create_resources();

    std::function<void()> end_of_render_pass;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkExtent2D extent{0, 0};
    VkRenderPass render_pass = VK_NULL_HANDLE;
    VkSurfaceFormatKHR surface_format{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    uint32_t frame_index = 0;
    uint32_t image_index = 0;
    uint32_t image_count = 0;
    int desired_width = -1, desired_height = -1;
    uint64_t present_id = 0;
    bool vsync = true;
    bool immediate_offered = false;
    std::vector<Frame> frames;
    std::vector<Image> images;
    VulkanContext &context;
};
