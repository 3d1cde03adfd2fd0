// The Vulkan display back-end and the default one. Its context is made on
// the user-interface thread; frames are drawn and presented on the
// emulation thread. A configured slang preset is drawn by the shader
// chain, anything else by the simple output; the on-screen display is drawn by Dear ImGui's Vulkan renderer
// at the end of the present render pass, its image by a quad of our own.
#pragma once
#include <memory>
#include <string>
#include <vulkan/vulkan.h>

#include "emu_canvas.h"

class VulkanContext;
class VulkanShaderChain;
class VulkanSimpleOutput;
class VulkanTexture;
struct VulkanInstanceKeeper;

class EmuCanvasVulkan : public EmuCanvas {
    Q_OBJECT

public:
    EmuCanvasVulkan(EmuConfig *config, QWidget *parent);
    ~EmuCanvasVulkan() override;

    void deInit() override;
    void draw() override;
    bool createContext() override;
    void recreateUIAssets() override;
    QStringList getDeviceList() override;
    void showParametersDialog() override;
    void shaderChanged() override;
    void prepareFrame() override;
    bool drawsOnEmulationThread() const override { return true; }
    QSurface::SurfaceType nativeSurfaceType() const override { return QSurface::VulkanSurface; }
    QPaintEngine *paintEngine() const override { return nullptr; }

    VulkanContext *vulkanContext() const { return context.get(); }
    VulkanShaderChain *shaderChain() const { return shader_chain.get(); }

protected:
    bool chainParameters(std::string &name, std::vector<ShaderParameter> &list) override;
    void setChainParameters(const std::string &name, const std::vector<ShaderParameter> &list) override;
    bool writeChainPreset(const std::string &path) override;
    std::string chainPresetExtension() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool setUpOnScreenDisplay();
    void tearDownOnScreenDisplay();
    void setUpShader();
    void releaseOnScreenImage();

    VkDescriptorPool osd_descriptor_pool = VK_NULL_HANDLE;
    std::unique_ptr<VulkanContext> context;
    // Also draws the on-screen display's image, so it stays beside a chain.
    std::unique_ptr<VulkanSimpleOutput> simple_output;
    std::unique_ptr<VulkanShaderChain> shader_chain;
    std::string current_shader;
    QWindow *window = nullptr;
    std::unique_ptr<VulkanTexture> osd_image;
    VkDescriptorSet osd_image_handle = VK_NULL_HANDLE;
    uint32_t osd_generation = 0;
    bool imgui_vulkan = false;
    std::shared_ptr<VulkanInstanceKeeper> keeper;
};
