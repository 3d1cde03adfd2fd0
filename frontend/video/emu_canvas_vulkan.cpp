/*
 * The Vulkan display back-end, run on the emulation thread. createContext builds a VulkanContext
 * with a surface and swapchain on the canvas's native window, then the Dear ImGui overlay and the
 * picture path: a .slangp shader chain, with a simple output that draws the frame without one and
 * always holds the overlay image. Each draw refreshes that image when its generation moves,
 * records the overlay as a swapchain callback, renders the frame into the aspect rectangle and
 * presents. shaderChanged reloads a preset only when the path changes, and deInit tears everything
 * down before the context.
 */
#include "emu_canvas_vulkan.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QResizeEvent>
#include <QWindow>
#include <imgui.h>
#include <imgui_impl_vulkan.h>

#include "app/emu_config.h"
#include "on_screen_display.h"
#include "shader_diagnostics.h"
#include "host/video.h"
#include "vulkan_context.h"
#include "vulkan_shader_chain.h"
#include "vulkan_simple_output.h"
#include "vulkan_swapchain.h"
#include "vulkan_texture.h"

namespace {
// Device-level lookup first; names the device query does not know, such as instance functions,
// fall back to the instance.
PFN_vkVoidFunction LoadImGuiFunction(const char *name, void *user)
{
    auto *context = static_cast<VulkanContext *>(user);
    PFN_vkVoidFunction f = context->vk.vkGetDeviceProcAddr(context->device, name);
    return f ? f : context->vk.vkGetInstanceProcAddr(context->instance, name);
}
}  // namespace

EmuCanvasVulkan::EmuCanvasVulkan(EmuConfig *config, QWidget *parent) : EmuCanvas(config, parent)
{
    setMinimumPictureSize();
    makeNativeSurface();
}

EmuCanvasVulkan::~EmuCanvasVulkan()
{
    // Everything built on the context goes before the native window is destroyed.
    deInit();
    // The window's surface goes first, then the instance it came from.
    if (keeper)
        destroy(true, true);
    keeper.reset();
}

bool EmuCanvasVulkan::createContext()
{
    if (context)
        return true;
    // The window system is synchronised before a surface is made on the native window, and again
    // after setup.
    QGuiApplication::sync();
    auto made = std::make_unique<VulkanContext>();
    made->preferred_device = settings().displayDevice;
    made->swapchain->desired_image_count = settings().tripleBuffering ? 3 : -1;
    window = windowHandle();
    bool ok = made->init() && made->create_window_surface(window);
    // Taken before the success check, so the destructor can still release it if setup fails.
    keeper = made->keeper;
    // On failure the half-made context is dropped and context stays empty, so a later call tries
    // again.
    if (!ok || !made->swapchain->rebuild())
        return false;
    // Stored before the steps below, which reach the context through the member.
    context = std::move(made);

    if (settings().displayMessages == EmuConfig::Onscreen)
        setUpOnScreenDisplay();
    setUpShader();
    // Setup work finishes on the GPU before the first frame.
    context->wait_device_idle();
    QGuiApplication::sync();
    return true;
}

bool EmuCanvasVulkan::setUpOnScreenDisplay()
{
    OnScreenDisplaySettings overlay;
    overlay.fontSize = settings().osdSize;
    // Truncated: an osdSize of 24 gives a spacing of 10.
    overlay.spacing = static_cast<int>(settings().osdSize / 2.4);
    createOnScreenDisplay(&overlay);
    // On failure the overlay exists but imgui_vulkan stays false, so draw never renders it.
    if (!ImGui_ImplVulkan_LoadFunctions(LoadImGuiFunction, context.get()))
        return false;

    auto &vk = context->vk;
    // A previous pool is destroyed so that repeated setups do not pile up pools.
    if (osd_descriptor_pool)
        vk.vkDestroyDescriptorPool(context->device, osd_descriptor_pool, nullptr);
    VkDescriptorPoolSize sizes[2] = {{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1000},
                                     {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1000}};
    VkDescriptorPoolCreateInfo pool{};
    pool.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    // Lets single sets be freed, as free_set does for the overlay image.
    pool.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    pool.maxSets = 1000;
    pool.poolSizeCount = 2;
    pool.pPoolSizes = sizes;
    vk.vkCreateDescriptorPool(context->device, &pool, nullptr, &osd_descriptor_pool);

    ImGui_ImplVulkan_InitInfo info{};
    info.Instance = context->instance;
    info.PhysicalDevice = context->physical_device;
    info.Device = context->device;
    info.QueueFamily = context->queue_family;
    info.Queue = context->queue;
    info.DescriptorPool = osd_descriptor_pool;
    // At least 2, whatever count the swapchain reports.
    info.MinImageCount = info.ImageCount = std::max(2u, context->swapchain->get_image_count());
    info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
    // Built for the swapchain's present render pass, which the overlay callback records into.
    ImGui_ImplVulkan_Init(&info, context->swapchain->present_render_pass());
    imgui_vulkan = true;

    VkCommandBuffer cmd = context->begin_one_time_commands();
    ImGui_ImplVulkan_CreateFontsTexture(cmd);
    context->submit_one_time_commands();
    // The font copy must have finished before its upload objects are destroyed.
    context->wait_device_idle();
    ImGui_ImplVulkan_DestroyFontUploadObjects();
    return true;
}

void EmuCanvasVulkan::tearDownOnScreenDisplay()
{
    if (!onScreenDisplayExists())
        return;
    // No in-flight frame may still use the image or the pool released below.
    if (context)
        context->wait_device_idle();
    releaseOnScreenImage();
    if (imgui_vulkan) {
        ImGui_ImplVulkan_Shutdown();
        imgui_vulkan = false;
    }
    if (osd_descriptor_pool && context) {
        context->vk.vkDestroyDescriptorPool(context->device, osd_descriptor_pool, nullptr);
        osd_descriptor_pool = VK_NULL_HANDLE;
    }
    destroyOnScreenDisplay();
}

void EmuCanvasVulkan::releaseOnScreenImage()
{
    // The descriptor set is freed through the output that registered it.
    if (osd_image_handle && simple_output)
        simple_output->free_set(osd_image_handle);
    osd_image_handle = VK_NULL_HANDLE;
    osd_image.reset();
    // Zeroed so the next draw uploads the image again unless its generation is 0.
    osd_generation = 0;
    setOnScreenImage(nullptr, false);
}

namespace {
bool IsGLSLPreset(const std::string &path)
{
    // Case-insensitive: "crt.GLSLP" counts as well.
    return QString::fromStdString(path).endsWith(".glslp", Qt::CaseInsensitive);
}
}  // namespace

void EmuCanvasVulkan::setUpShader()
{
    if (!context)
        return;
    shader_chain.reset();
    // Numbers in presets are read the same whatever the locale, so the
    // process locale is left alone.
    if (settings().useShader && !settings().shader.empty()) {
        // Kept even when the load fails, so shaderChanged does not retry the same path.
        current_shader = settings().shader;
        shader_chain = std::make_unique<VulkanShaderChain>(*context);
        ClearShaderDiagnostics();
        if (IsGLSLPreset(current_shader)) {
            // Said in the window, not only on the console.
            reportShaderPresetError(current_shader,
                                    "the Vulkan display driver reads .slangp presets only; choose the OpenGL "
                                    "driver for .glslp presets");
            shader_chain.reset();
        } else if (!shader_chain->load_preset(current_shader)) {
            reportShaderPresetError(current_shader);
            shader_chain.reset();
        }
    }
    // Made once and kept across shader changes; it also holds the overlay image.
    if (!simple_output)
        simple_output = std::make_unique<VulkanSimpleOutput>(*context, VK_FORMAT_R5G6B5_UNORM_PACK16);
}

void EmuCanvasVulkan::draw()
{
    // Nothing is drawn into a window that is not exposed.
    if (!context || !window || !window->isExposed())
        return;
    VulkanSwapchain &swapchain = *context->swapchain;
    swapchain.apply_vsync(settings().vsync);

    if (onScreenDisplayExists() && simple_output && CrvOSDImage().ImageGeneration != osd_generation) {
        const OSDImageState &image = CrvOSDImage();
        // Read first, because releaseOnScreenImage zeroes osd_generation.
        const uint32_t generation = image.ImageGeneration;
        // A frame in flight may still sample the old image.
        context->wait_device_idle();
        releaseOnScreenImage();
        osd_generation = generation;
        if (image.ImageWidth > 0 && image.ImageHeight > 0) {
            osd_image = std::make_unique<VulkanTexture>();
            osd_image->attach(*context);
            osd_image->create(image.ImageWidth, image.ImageHeight, VK_FORMAT_R8G8B8A8_UNORM,
                              VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE, true, false);
            osd_image->upload_now(image.ImagePixels.data(), image.ImageWidth, image.ImageHeight, 0);
            osd_image_handle = simple_output->register_texture(*osd_image);
        }
        // The handle is null when the new image is empty.
        setOnScreenImage(reinterpret_cast<ImTextureID>(osd_image_handle), false);
    }

    const QRect device = deviceRect();
    if (onScreenDisplayExists() && imgui_vulkan) {
        ImGui_ImplVulkan_NewFrame();
        if (buildOnScreenDisplay(device.width(), device.height())) {
            // Recorded into the swapchain's current command buffer: ImGui's draw lists, then the
            // overlay image at the rectangle onScreenImageRect gives.
            swapchain.set_overlay_callback([this, &swapchain] {
                VkCommandBuffer cmd = swapchain.current_command_buffer();
                ImGui_ImplVulkan_RenderDrawData(ImGui::GetDrawData(), cmd);
                ImVec2 min, max;
                if (osd_image_handle && onScreenImageRect(min, max))
                    simple_output->draw_texture(cmd, osd_image_handle, min.x, min.y, max.x - min.x, max.y - min.y);
            });
        }
    }

    const QRect viewport = applyAspect(device);
    if (shader_chain) {
        // A failed render skips presenting this frame.
        if (!shader_chain->render_frame(buffer, frame_width, frame_height, bytes_per_line,
                                        VK_FORMAT_R5G6B5_UNORM_PACK16, viewport.left(), viewport.top(),
                                        viewport.width(), viewport.height()))
            return;
    } else {
        if (!simple_output)
            return;
        simple_output->set_filter(settings().bilinearFilter);
        if (!simple_output->do_frame_without_swap(buffer, frame_width, frame_height, bytes_per_line, viewport.left(),
                                                  viewport.top(), viewport.width(), viewport.height()))
            return;
    }

    // With reduceInputLag, a present-stage mark is tried first; when none is placed, the frame is
    // waited for after presenting instead.
    bool marked = settings().reduceInputLag && context->mark_present_stage();
    swapchain.present_frame();
    if (settings().reduceInputLag && !marked) {
        context->wait_device_idle();
        swapchain.wait_for_present();
    }
}

void EmuCanvasVulkan::prepareFrame()
{
    // The input-stage counterpart of the present-stage mark set in draw.
    if (context && settings().reduceInputLag)
        context->mark_input_stage();
}

void EmuCanvasVulkan::paintEvent(QPaintEvent *)
{
    // Only a paused frame is redrawn here; a running game's own frames repaint the canvas.
    if (context && isVisible() && has_frame && !isActivelyDrawing())
        draw();
}

void EmuCanvasVulkan::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!context)
        return;
    const double r = devicePixelRatioF();
    context->swapchain->apply_vsync(settings().vsync);
    // In device pixels: an 800x600 widget at ratio 1.25 gives a 1000x750 swapchain.
    context->swapchain->resize(static_cast<int>(event->size().width() * r),
                               static_cast<int>(event->size().height() * r));
}

void EmuCanvasVulkan::deInit()
{
    tearDownOnScreenDisplay();
    // Also needed when no overlay exists, since tearDownOnScreenDisplay then returns early.
    releaseOnScreenImage();
    shader_chain.reset();
    simple_output.reset();
    // The context goes last, after everything built on it.
    context.reset();
}

void EmuCanvasVulkan::recreateUIAssets()
{
    if (!context)
        return;
    tearDownOnScreenDisplay();
    if (settings().displayMessages == EmuConfig::Onscreen)
        setUpOnScreenDisplay();
}

void EmuCanvasVulkan::shaderChanged()
{
    if (!context)
        return;
    if (!settings().useShader) {
        // Cleared so that turning shaders back on reloads even the same path.
        current_shader.clear();
        // With useShader off, setUpShader only drops the chain.
        if (shader_chain)
            setUpShader();
        return;
    }
    // An unchanged path, loaded or not, is not tried again.
    if (current_shader == settings().shader)
        return;
    setUpShader();
}

QStringList EmuCanvasVulkan::getDeviceList() { return VulkanContext::list_devices(); }

void EmuCanvasVulkan::showParametersDialog()
{
    if (!context) {
        QMessageBox::warning(this, tr("Vulkan Driver"), tr("The vulkan display driver hasn't properly loaded."));
        return;
    }
    switch (openParametersDialog()) {
    case ParametersRequest::NoChain:
        QMessageBox::warning(this, tr("Vulkan Driver"),
                             tr("The driver isn't using a specialized shader preset right now."));
        break;
    case ParametersRequest::NoParameters:
        QMessageBox::information(this, tr("Vulkan Driver"),
                                 tr("This shader preset doesn't offer any configurable parameters."));
        break;
    case ParametersRequest::Shown: break;
    }
}

bool EmuCanvasVulkan::chainParameters(std::string &name, std::vector<ShaderParameter> &list)
{
    if (!shader_chain || !shader_chain->preset)
        return false;
    // Copied on the drawing thread; the window edits only this copy.
    name = shader_chain->preset->name;
    list = shader_chain->preset->parameters;
    return true;
}

void EmuCanvasVulkan::setChainParameters(const std::string &name, const std::vector<ShaderParameter> &list)
{
    // A chain loaded since has parameters of its own.
    if (!shader_chain || !shader_chain->preset || shader_chain->preset->parameters.size() != list.size())
        return;
    shader_chain->preset->name = name;
    shader_chain->preset->parameters = list;
}

bool EmuCanvasVulkan::writeChainPreset(const std::string &path)
{
    return shader_chain && shader_chain->preset && shader_chain->preset->save_to_file(path);
}

// Only .slangp presets load here, so any chain writes that kind.
std::string EmuCanvasVulkan::chainPresetExtension() { return shader_chain ? ".slangp" : ""; }
