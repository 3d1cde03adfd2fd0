// The Vulkan back-end's way to the loader: the instance, the chosen device
// and queue, the memory allocator, the command pool and the window surface.
// It owns the swapchain through which every frame is presented. Each
// context has its own function table, so nothing another thread does (the
// device list of the settings) can change the functions a drawing context
// calls.
#pragma once
#include <QStringList>
#include <memory>
#include <vector>
#include <vulkan/vulkan.hpp>

class QVulkanInstance;
class QWindow;
struct VmaAllocator_T;
using VmaAllocator = VmaAllocator_T *;
class VulkanSwapchain;

// The one thing Vulkan-Hpp offers that this layer uses: a dispatcher.
using VulkanFunctions = vk::DispatchLoaderDynamic;

// What the device choice looks at, apart from the loader.
struct VulkanDeviceInfo {
    std::vector<std::string> extensions;
    bool hasGraphicsQueue = true;
};
// The device to use: the preferred one when it offers every required
// extension, else the first that does; -1 when none does.
int ChooseVulkanDevice(const std::vector<VulkanDeviceInfo> &devices, int preferred,
                       const std::vector<std::string> &required);
// "name (IntegratedGpu)"
std::string VulkanDeviceListEntry(const char *name, int type);

// Qt destroys a window's surface with the window, through the instance it
// was made with: the instance lives on in this keeper until the window is
// gone, however the context ends.
struct VulkanInstanceKeeper {
    ~VulkanInstanceKeeper();
    std::unique_ptr<QVulkanInstance> qt;
    VkInstance instance = VK_NULL_HANDLE;
    PFN_vkDestroyInstance destroy = nullptr;
};

class VulkanContext {
public:
    VulkanContext();
    ~VulkanContext();
    VulkanContext(const VulkanContext &) = delete;
    VulkanContext &operator=(const VulkanContext &) = delete;

    bool init();
    // The surface of a window, through Qt; the window must have a Vulkan
    // surface type.
    bool create_window_surface(QWindow *window);
    void wait_device_idle();
    VkCommandBuffer begin_one_time_commands();
    void submit_one_time_commands();
    bool mark_input_stage() { return false; }
    bool mark_present_stage() { return false; }
    static QStringList list_devices();

    VmaAllocator allocator = nullptr;
    VkDevice device = VK_NULL_HANDLE;
    uint32_t queue_family = 0;
    VkQueue queue = VK_NULL_HANDLE;
    VkCommandPool command_pool = VK_NULL_HANDLE;
    std::unique_ptr<VulkanSwapchain> swapchain;
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physical_device = VK_NULL_HANDLE;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    bool present_wait_enabled = false;
    bool anti_lag_enabled = false;
    uint64_t anti_lag_frame_index = 0;
    int preferred_device = 0;
    VkCommandBuffer one_time_command_buffer = VK_NULL_HANDLE;
    VulkanFunctions vk;

    // Set once the window has a surface; whoever owns the window keeps it.
    std::shared_ptr<VulkanInstanceKeeper> keeper;

private:
    bool create_device();
};
