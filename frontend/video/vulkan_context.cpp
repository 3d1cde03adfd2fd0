/*
 * Creates and tears down the Vulkan instance, device, queue, memory allocator and command pool
 * that the drawing code shares. The loader library is opened at run time, and every call goes
 * through a VulkanFunctions table. init creates the instance with the platform's surface
 * extension, picks a device that offers VK_KHR_swapchain (adding present wait when available),
 * then creates the allocator and a resettable command pool. create_window_surface needs the
 * instance and the chosen queue family, so it must follow init; from then on a shared
 * VulkanInstanceKeeper, not the context, destroys the instance. One-time command buffers go
 * between begin_one_time_commands and submit_one_time_commands, which blocks until the queue is
 * idle.
 */
#include "vulkan_context.h"

#include <QGuiApplication>
#include <QVulkanInstance>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <mutex>

// The allocator links no Vulkan symbols and looks each function up through the two lookup pointers
// init gives it, since the loader is opened at run time rather than linked.
#define VMA_STATIC_VULKAN_FUNCTIONS  0
#define VMA_DYNAMIC_VULKAN_FUNCTIONS 1
#define VMA_IMPLEMENTATION
#include <vk_mem_alloc.h>

#include "vulkan_swapchain.h"

namespace {
// The loader library, opened once and kept for the life of the process.
PFN_vkGetInstanceProcAddr LoaderEntry()
{
    // The mutex stops concurrent first callers from opening the library twice, and the static
    // pointer keeps it loaded until the process exits.
    static std::mutex lock;
    static std::unique_ptr<vk::DynamicLoader> loader;
    std::lock_guard<std::mutex> guard(lock);
    if (!loader) {
        // The library name is the loader's soname.
        auto made = std::make_unique<vk::DynamicLoader>("libvulkan.so.1");
        // A failed open is not cached, so a later call tries again.
        if (!made->success())
            return nullptr;
        loader = std::move(made);
    }
    return loader->getProcAddress<PFN_vkGetInstanceProcAddr>("vkGetInstanceProcAddr");
}

// An instance asking for `extension` and "VK_KHR_surface", its functions in
// `vk`; null when there is no loader or the instance is refused.
VkInstance CreateVulkanInstance(const char *extension, VulkanFunctions &vk)
{
    PFN_vkGetInstanceProcAddr entry = LoaderEntry();
    if (!entry)
        return VK_NULL_HANDLE;
    // The table is filled in two steps: from the entry point before the instance exists, then
    // again with the instance once it does.
    vk.init(entry);
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    // Version 1.1 makes vkGetPhysicalDeviceFeatures2, used in create_device, part of the core API.
    app.apiVersion = VK_API_VERSION_1_1;
    const char *extensions[2] = {extension, "VK_KHR_surface"};
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &app;
    info.enabledExtensionCount = 2;
    info.ppEnabledExtensionNames = extensions;
    VkInstance instance = VK_NULL_HANDLE;
    if (vk.vkCreateInstance(&info, nullptr, &instance) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    vk.init(vk::Instance(instance));
    return instance;
}

std::vector<VkPhysicalDevice> PhysicalDevices(const VulkanFunctions &vk, VkInstance instance)
{
    std::vector<VkPhysicalDevice> devices;
    VkResult result;
    // VK_INCOMPLETE means the device count grew between the two calls, so the count is fetched
    // again. The resize after the call trims the vector to the number actually written.
    do {
        uint32_t n = 0;
        vk.vkEnumeratePhysicalDevices(instance, &n, nullptr);
        devices.resize(n);
        result = vk.vkEnumeratePhysicalDevices(instance, &n, devices.data());
        devices.resize(n);
    } while (result == VK_INCOMPLETE);
    return devices;
}

std::vector<std::string> DeviceExtensions(const VulkanFunctions &vk, VkPhysicalDevice device)
{
    uint32_t n = 0;
    vk.vkEnumerateDeviceExtensionProperties(device, nullptr, &n, nullptr);
    std::vector<VkExtensionProperties> props(n);
    vk.vkEnumerateDeviceExtensionProperties(device, nullptr, &n, props.data());
    std::vector<std::string> names;
    for (uint32_t i = 0; i < n; i++)
        names.emplace_back(props[i].extensionName);
    return names;
}

// True only when every wanted name appears; an empty wanted list is always offered.
bool Offers(const std::vector<std::string> &offered, const std::vector<std::string> &wanted)
{
    for (const auto &w : wanted)
        if (std::find(offered.begin(), offered.end(), w) == offered.end())
            return false;
    return true;
}

const char *SurfaceExtension()
{
    // "wayland" selects the Wayland surface extension, and every other Qt platform name gets the
    // XCB one.
    return QGuiApplication::platformName() == "wayland" ? "VK_KHR_wayland_surface" : "VK_KHR_xcb_surface";
}
}  // namespace

// Example: with two devices and a preferred index of 2, the index is out of range, so the first
// device offering every required extension is chosen. Returns -1 when no device offers them.
int ChooseVulkanDevice(const std::vector<VulkanDeviceInfo> &devices, int preferred,
                       const std::vector<std::string> &required)
{
    const int n = static_cast<int>(devices.size());
    if (preferred >= 0 && preferred < n && Offers(devices[preferred].extensions, required))
        return preferred;
    for (int i = 0; i < n; i++)
        if (Offers(devices[i].extensions, required))
            return i;
    return -1;
}

std::string VulkanDeviceListEntry(const char *name, int type)
{
    // The indices follow VkPhysicalDeviceType from 0 to 4. Any other value is printed in hex, e.g.
    // 7 gives "Name (invalid ( 7 ))".
    static const char *const types[] = {"Other", "IntegratedGpu", "DiscreteGpu", "VirtualGpu", "Cpu"};
    std::string text = std::string(name) + " (";
    if (type >= 0 && type <= 4) {
        text += types[type];
    } else {
        char hex[32];
        std::snprintf(hex, sizeof hex, "invalid ( %x )", static_cast<unsigned>(type));
        text += hex;
    }
    return text + ")";
}

VulkanContext::VulkanContext() : swapchain(std::make_unique<VulkanSwapchain>(*this)) {}

VulkanContext::~VulkanContext()
{
    if (device) {
        // Waits for the GPU to finish before anything is destroyed. The swapchain goes first
        // because its objects belong to the device.
        vk.vkDeviceWaitIdle(device);
        swapchain.reset();
        if (command_pool)
            vk.vkDestroyCommandPool(device, command_pool, nullptr);
        command_pool = VK_NULL_HANDLE;
        if (allocator)
            vmaDestroyAllocator(allocator);
        allocator = nullptr;
        // Qt owns the surface it made for the window.
        surface = VK_NULL_HANDLE;
        vk.vkDeviceWaitIdle(device);
        vk.vkDestroyDevice(device, nullptr);
        device = VK_NULL_HANDLE;
    }
    // Also covers a context that never got a device; resetting an empty pointer does nothing.
    swapchain.reset();
    // Once a keeper exists it owns the instance and destroys it when its last holder drops it.
    if (instance && !keeper)
        vk.vkDestroyInstance(instance, nullptr);
}

VulkanInstanceKeeper::~VulkanInstanceKeeper()
{
    // Qt's wrapper is released before the VkInstance it wraps is destroyed.
    qt.reset();
    if (instance && destroy)
        destroy(instance, nullptr);
}

bool VulkanContext::init()
{
    // A repeated init destroys the previous instance unless a keeper owns it.
    if (instance && !keeper)
        vk.vkDestroyInstance(instance, nullptr);
    instance = CreateVulkanInstance(SurfaceExtension(), vk);
    if (!instance)
        return false;
    if (!create_device())
        return false;

    VmaVulkanFunctions functions{};
    functions.vkGetInstanceProcAddr = vk.vkGetInstanceProcAddr;
    functions.vkGetDeviceProcAddr = vk.vkGetDeviceProcAddr;
    VmaAllocatorCreateInfo info{};
    info.physicalDevice = physical_device;
    info.device = device;
    info.instance = instance;
    info.pVulkanFunctions = &functions;
    if (vmaCreateAllocator(&info, &allocator) != VK_SUCCESS)
        return false;

    VkCommandPoolCreateInfo pool{};

    pool.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    // Lets command buffers from this pool be reset one at a time.
    pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool.queueFamilyIndex = queue_family;
    if (vk.vkCreateCommandPool(device, &pool, nullptr, &command_pool) != VK_SUCCESS)
        return false;
    wait_device_idle();
    return true;
}

bool VulkanContext::create_device()
{
    std::vector<VkPhysicalDevice> devices = PhysicalDevices(vk, instance);
    std::vector<VulkanDeviceInfo> infos;
    for (VkPhysicalDevice d : devices)
        infos.push_back({DeviceExtensions(vk, d), true});
    std::vector<std::string> extensions = {"VK_KHR_swapchain"};
    int chosen = ChooseVulkanDevice(infos, preferred_device, extensions);
    if (chosen < 0)
        return false;
    physical_device = devices[chosen];

    // Present wait is enabled only when the feature is reported and both VK_KHR_present_id and
    // VK_KHR_present_wait are offered.
    VkPhysicalDevicePresentWaitFeaturesKHR presentWaitFeatures{};

    presentWaitFeatures.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR;
    VkPhysicalDeviceFeatures2 features{};
    features.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
    features.pNext = &presentWaitFeatures;
    vk.vkGetPhysicalDeviceFeatures2(physical_device, &features);
    if (presentWaitFeatures.presentWait &&
        Offers(infos[chosen].extensions, {"VK_KHR_present_id", "VK_KHR_present_wait"})) {
        extensions.push_back("VK_KHR_present_id");
        extensions.push_back("VK_KHR_present_wait");
        present_wait_enabled = true;
    }
    // The AMD anti-lag extension is newer than the Vulkan headers this
    // builds with: it is never enabled, and the marks send nothing.

    uint32_t n = 0;
    vk.vkGetPhysicalDeviceQueueFamilyProperties(physical_device, &n, nullptr);
    std::vector<VkQueueFamilyProperties> families(n);
    vk.vkGetPhysicalDeviceQueueFamilyProperties(physical_device, &n, families.data());
    bool found = false;
    // Takes the first family with graphics support. Presentation support is checked later, in
    // create_window_surface.
    for (uint32_t i = 0; i < n && !found; i++)
        if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) {
            queue_family = i;
            found = true;
        }
    if (!found)
        return false;

    // The pointers refer to strings in extensions, which outlive vkCreateDevice in this scope.
    std::vector<const char *> names;
    for (const auto &e : extensions)
        names.push_back(e.c_str());
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{};
    queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queueInfo.queueFamilyIndex = queue_family;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    // Chained as presentWait then presentId, and attached only when both extensions were added,
    // because enabling a feature without its extension is invalid.
    VkPhysicalDevicePresentIdFeaturesKHR presentId{};
    presentId.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR;
    presentId.presentId = present_wait_enabled;
    VkPhysicalDevicePresentWaitFeaturesKHR presentWait{};
    presentWait.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR;
    presentWait.presentWait = present_wait_enabled;
    presentWait.pNext = &presentId;
    VkDeviceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    info.pNext = present_wait_enabled ? &presentWait : nullptr;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queueInfo;
    info.enabledExtensionCount = static_cast<uint32_t>(names.size());
    info.ppEnabledExtensionNames = names.data();
    if (vk.vkCreateDevice(physical_device, &info, nullptr, &device) != VK_SUCCESS) {
        device = VK_NULL_HANDLE;
        return false;
    }
    // Device-level functions can be loaded only once the device exists.
    vk.init(vk::Device(device));
    vk.vkGetDeviceQueue(device, queue_family, 0, &queue);
    return true;
}

bool VulkanContext::create_window_surface(QWindow *window)
{
    if (!window || !instance)
        return false;
    auto qt = std::make_unique<QVulkanInstance>();
    qt->setVkInstance(instance);
    if (!qt->create())
        return false;
    window->setVulkanInstance(qt.get());
    // The keeper is made before the surface is requested, so the instance passes to it even when a
    // later step fails. It holds its own copy of the destroy function.
    keeper = std::make_shared<VulkanInstanceKeeper>();
    keeper->qt = std::move(qt);
    keeper->instance = instance;
    keeper->destroy = vk.vkDestroyInstance;
    VkSurfaceKHR made = QVulkanInstance::surfaceForWindow(window);
    if (!made)
        return false;
    // The queue family must be able to present to this surface.
    VkBool32 supported = VK_FALSE;
    // supported stays false if the query fails, which is then treated as no presentation support.
    vk.vkGetPhysicalDeviceSurfaceSupportKHR(physical_device, queue_family, made, &supported);
    if (!supported) {
        std::printf("The Vulkan device can't present to this window.\n");
        return false;
    }
    surface = made;
    return true;
}

void VulkanContext::wait_device_idle()
{
    if (device)
        vk.vkDeviceWaitIdle(device);
}

VkCommandBuffer VulkanContext::begin_one_time_commands()
{
    VkCommandBufferAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    info.commandPool = command_pool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    // Only one buffer at a time: the handle lives in a member, so each begin must be followed by a
    // submit before the next begin.
    vk.vkAllocateCommandBuffers(device, &info, &one_time_command_buffer);
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vk.vkBeginCommandBuffer(one_time_command_buffer, &begin);
    return one_time_command_buffer;
}

void VulkanContext::submit_one_time_commands()
{
    vk.vkEndCommandBuffer(one_time_command_buffer);
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &one_time_command_buffer;
    // There is no fence: vkQueueWaitIdle blocks until the work finishes, which is what allows the
    // buffer to be freed right away.
    vk.vkQueueSubmit(queue, 1, &submit, VK_NULL_HANDLE);
    vk.vkQueueWaitIdle(queue);
    vk.vkFreeCommandBuffers(device, command_pool, 1, &one_time_command_buffer);
    one_time_command_buffer = VK_NULL_HANDLE;
}

QStringList VulkanContext::list_devices()
{
    // A table of its own: the drawing context's stays untouched.
    VulkanFunctions vk;
    VkInstance instance = CreateVulkanInstance("VK_KHR_surface", vk);
    QStringList list;
    if (!instance)
        return list;
    // One entry per physical device, in enumeration order; the temporary instance is destroyed
    // before returning.
    for (VkPhysicalDevice d : PhysicalDevices(vk, instance)) {
        VkPhysicalDeviceProperties props;
        vk.vkGetPhysicalDeviceProperties(d, &props);
        list << QString::fromStdString(VulkanDeviceListEntry(props.deviceName, props.deviceType));
    }
    vk.vkDestroyInstance(instance, nullptr);
    return list;
}
