// Vulkan objects that several parts of the back-end make the same way:
// shader modules, single-colour render passes, the one-triangle graphics
// pipeline, and 2D colour images with their views.
#pragma once
#include <cstdint>
#include <vector>
#include <vulkan/vulkan.h>

class VulkanContext;
struct VmaAllocation_T;
using VmaAllocation = VmaAllocation_T *;

// Null when the code is empty or the device refuses it.
VkShaderModule CreateVulkanShaderModule(VulkanContext &context, const std::vector<uint32_t> &spirv);

// One colour attachment, cleared on load and stored, from an undefined
// layout to final_layout; one subpass. Null on failure.
VkRenderPass CreateColourRenderPass(VulkanContext &context, VkFormat format, VkImageLayout final_layout);

// A pipeline drawing one triangle over a dynamic viewport and scissor,
// back faces culled, no depth test.
struct VulkanTrianglePipeline {
    VkShaderModule vertex = VK_NULL_HANDLE;
    VkShaderModule fragment = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkRenderPass render_pass = VK_NULL_HANDLE;
    // Null: the vertex shader makes its own vertices.
    const VkPipelineVertexInputStateCreateInfo *vertex_input = nullptr;
    VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    // Alpha blending over what is already drawn.
    bool blend = false;
};
VkResult CreateVulkanTrianglePipeline(VulkanContext &context, const VulkanTrianglePipeline &description,
                                      VkPipeline *pipeline);

// A 2D colour image with optimal tiling in device memory, one layer.
VkResult CreateVulkanImage2D(VulkanContext &context, uint32_t width, uint32_t height, VkFormat format, uint32_t levels,
                             VkImageUsageFlags usage, VkImage *image, VmaAllocation *allocation);
// A 2D view of levels [0, levels) of layer 0.
VkImageView CreateVulkanImageView(VulkanContext &context, VkImage image, VkFormat format, uint32_t levels);
