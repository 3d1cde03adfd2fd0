/*
 * Draws a CPU picture as one full-screen triangle inside the swapchain's present render pass,
 * using a small pipeline built from the embedded GLSL at construction. The constructor builds the
 * pipeline first, and only if that works does it create the descriptor pool, the per-slot textures
 * and sets, and two samplers. Each do_frame_without_swap acquires a swapchain frame, records an
 * upload into the current slot's texture, points that slot's set at it, draws, submits and moves
 * to the next slot; presenting is left to the caller. register_texture and draw_texture reuse the
 * same pipeline for long-lived textures drawn inside a render pass that is already open.
 */
#include "vulkan_simple_output.h"

#include "vulkan_context.h"
#include "video/slang/slang_shader.h"
#include "vulkan_objects.h"
#include "vulkan_swapchain.h"

namespace {
// No vertex buffer is used: gl_VertexIndex picks one of three corners of a triangle larger than
// clip space, and u = (x+1)/2, v = (y+1)/2. So clip corner (-1,-1) samples (0,0) and (1,1) samples
// (1,1), and the picture fills exactly the viewport.
const char *const kVertexShader = R"(#version 450
layout(location = 0) out vec2 texcoord;
vec2 positions[3] = vec2[](vec2(-1.0, -3.0), vec2(3.0, 1.0), vec2(-1.0, 1.0));
vec2 texcoords[3] = vec2[](vec2(0.0, -1.0), vec2(2.0, 1.0), vec2(0.0, 1.0));
void main()
{
    gl_Position = vec4(positions[gl_VertexIndex], 0.0, 1.0);
    texcoord = texcoords[gl_VertexIndex];
}
)";

// Samples binding 0 at the interpolated coordinate and writes the colour unchanged.
const char *const kFragmentShader = R"(#version 450
layout(location = 0) in vec2 texcoord;
layout(binding = 0) uniform sampler2D tsampler;
layout(location = 0) out vec4 fragcolor;
void main()
{
    fragcolor = texture(tsampler, texcoord);
}
)";
}  // namespace

VulkanSimpleOutput::VulkanSimpleOutput(VulkanContext &context_, VkFormat format_)
    : context(context_), device(context_.device), swapchain(*context_.swapchain), format(format_)
{
    // When the pipeline fails, descriptor_pool stays null; the destructor relies on that to skip
    // the pool and the samplers.
    if (create_pipeline())
        create_frame_resources();
}

VulkanSimpleOutput::~VulkanSimpleOutput()
{
    auto &vk = context.vk;
    // Waits for the device to go idle so that no submitted frame still reads a texture, set or
    // sampler destroyed below.
    context.wait_device_idle();
    textures.clear();
    if (descriptor_pool) {
        // Destroying the pool also frees every set allocated from it, including the per-slot sets
        // and the sets handed out by allocate_set.
        vk.vkDestroyDescriptorPool(device, descriptor_pool, nullptr);
        vk.vkDestroySampler(device, linear_sampler, nullptr);
        vk.vkDestroySampler(device, nearest_sampler, nullptr);
    }
    // Null handles are valid for these destroy calls, so they also run after a failed
    // create_pipeline.
    vk.vkDestroyPipeline(device, pipeline, nullptr);
    vk.vkDestroyPipelineLayout(device, pipeline_layout, nullptr);
    vk.vkDestroyDescriptorSetLayout(device, set_layout, nullptr);
}

bool VulkanSimpleOutput::create_pipeline()
{
    auto &vk = context.vk;
    // Compiles GLSL to SPIR-V and wraps it in a module; the check further down treats a null
    // handle as a failed stage.
    auto module = [&](const char *source, const char *stage) {
        return CreateVulkanShaderModule(context, compile_glsl_to_spirv(source, stage));
    };
    VkShaderModule vs = module(kVertexShader, "vertex"), fs = module(kFragmentShader, "fragment");

    VkDescriptorSetLayoutBinding binding{0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT,
                                         nullptr};
    VkDescriptorSetLayoutCreateInfo setInfo{};
    setInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    setInfo.bindingCount = 1;
    setInfo.pBindings = &binding;
    // The set layout and pipeline layout are created even when a module failed; the destructor
    // destroys them either way.
    vk.vkCreateDescriptorSetLayout(device, &setInfo, nullptr, &set_layout);
    VkPipelineLayoutCreateInfo layoutInfo{};
    layoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &set_layout;
    vk.vkCreatePipelineLayout(device, &layoutInfo, nullptr, &pipeline_layout);
    if (!vs || !fs) {
        if (vs)
            vk.vkDestroyShaderModule(device, vs, nullptr);
        if (fs)
            vk.vkDestroyShaderModule(device, fs, nullptr);
        return false;
    }

    VulkanTrianglePipeline description;
    description.vertex = vs;
    description.fragment = fs;
    description.layout = pipeline_layout;
    description.render_pass = swapchain.present_render_pass();
    description.blend = true;
    VkResult result = CreateVulkanTrianglePipeline(context, description, &pipeline);
    // A pipeline no longer needs its modules once it has been created, so both are destroyed
    // whether or not creation succeeded.
    vk.vkDestroyShaderModule(device, vs, nullptr);
    vk.vkDestroyShaderModule(device, fs, nullptr);
    // Any failure leaves pipeline null, which makes valid() false and makes do_frame_without_swap
    // return false.
    if (result != VK_SUCCESS)
        pipeline = VK_NULL_HANDLE;
    return pipeline != VK_NULL_HANDLE;
}

void VulkanSimpleOutput::create_frame_resources()
{
    auto &vk = context.vk;
    // Up to 20 single-sampler sets. The FREE bit lets free_set return one set at a time. The slot
    // loop in do_frame_without_swap stops at 16, which leaves room for sets from register_texture
    // and allocate_set.
    VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 20};
    VkDescriptorPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    poolInfo.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    poolInfo.maxSets = 20;
    poolInfo.poolSizeCount = 1;
    poolInfo.pPoolSizes = &size;
    vk.vkCreateDescriptorPool(device, &poolInfo, nullptr, &descriptor_pool);
    // slot_count holds the wanted number (3 by default). It is zeroed because add_slot increments
    // it once for each slot it actually adds.
    const int wanted = slot_count;
    slot_count = 0;
    for (int i = 0; i < wanted; i++)
        add_slot();
    VkSamplerCreateInfo sampler{};
    sampler.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    sampler.magFilter = sampler.minFilter = VK_FILTER_LINEAR;
    // The nearest sampler below reuses this struct and changes only the min and mag filters.
    sampler.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
    sampler.addressModeU = sampler.addressModeV = sampler.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    vk.vkCreateSampler(device, &sampler, nullptr, &linear_sampler);
    sampler.magFilter = sampler.minFilter = VK_FILTER_NEAREST;
    vk.vkCreateSampler(device, &sampler, nullptr, &nearest_sampler);
}

void VulkanSimpleOutput::add_slot()
{
    descriptor_sets.push_back(allocate_set());
    textures.push_back(std::make_unique<VulkanTexture>());
    textures.back()->attach(context);
    // Every slot texture starts at 256x224 in the output format and uses the filter setting
    // current at the time it is created.
    textures.back()->create(256, 224, format, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE, filter_linear, false);
    slot_count++;
}

VkDescriptorSet VulkanSimpleOutput::allocate_set()
{
    VkDescriptorSetAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    info.descriptorPool = descriptor_pool;
    info.descriptorSetCount = 1;
    info.pSetLayouts = &set_layout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    // If allocation fails, set stays VK_NULL_HANDLE, which register_texture and free_set both
    // check.
    context.vk.vkAllocateDescriptorSets(device, &info, &set);
    return set;
}

void VulkanSimpleOutput::free_set(VkDescriptorSet set)
{
    if (set)
        context.vk.vkFreeDescriptorSets(device, descriptor_pool, 1, &set);
}

void VulkanSimpleOutput::write_set(VkDescriptorSet set, VkSampler sampler, VkImageView view)
{
    // The image must already be in SHADER_READ_ONLY_OPTIMAL when a draw samples it.
    VkDescriptorImageInfo image{sampler, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet write{};
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    write.dstSet = set;
    write.dstBinding = 0;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &image;
    context.vk.vkUpdateDescriptorSets(device, 1, &write, 0, nullptr);
}

bool VulkanSimpleOutput::do_frame_without_swap(const void *pixels, int width, int height, int bytes_per_line, int x,
                                               int y, int viewport_width, int viewport_height)
{
    // Returns before anything is recorded and without advancing the slot.
    if (!pipeline || !swapchain.acquire_frame())
        return false;
    auto &vk = context.vk;
    VkCommandBuffer cmd = swapchain.current_command_buffer();
    VkExtent2D extent = swapchain.get_extent();
    // A slot is rewritten only once the frame that last used it is done:
    // the swapchain's fences cover image-count frames, so there are at
    // least as many slots as images.
    while (slot_count < static_cast<int>(swapchain.get_image_count()) && slot_count < 16)
        add_slot();
    VulkanTexture &texture = *textures[current_slot];
    // The upload is recorded before the render pass begins, because Vulkan does not allow copy
    // commands inside a render pass.
    texture.record_upload(cmd, pixels, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                          static_cast<uint32_t>(bytes_per_line));
    swapchain.begin_present_render_pass();
    // The set is rewritten on every frame, so a set_filter call takes effect on the next frame.
    write_set(descriptor_sets[current_slot], filter_linear ? linear_sampler : nearest_sampler, texture.view);
    vk.vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    vk.vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline_layout, 0, 1,
                               &descriptor_sets[current_slot], 0, nullptr);
    // The scissor covers the whole image. The viewport alone places the picture, and the rest of
    // the image keeps the render pass's black clear.
    VkViewport viewport{float(x), float(y), float(viewport_width), float(viewport_height), 0.0f, 1.0f};
    vk.vkCmdSetViewport(cmd, 0, 1, &viewport);
    VkRect2D scissor{{0, 0}, extent};
    vk.vkCmdSetScissor(cmd, 0, 1, &scissor);
    vk.vkCmdDraw(cmd, 3, 1, 0, 0);
    // The swapchain's end_of_render_pass hook runs in here, before the pass closes, so other draws
    // such as draw_texture can be added to this frame.
    swapchain.end_present_render_pass();
    swapchain.submit_frame();
    // Round robin over the current slot count. For example, with four swapchain images the slots
    // grow to four and the index cycles 0, 1, 2, 3.
    current_slot = (current_slot + 1) % slot_count;
    return true;
}

VkDescriptorSet VulkanSimpleOutput::register_texture(VulkanTexture &texture)
{
    VkDescriptorSet set = allocate_set();
    // Registered textures always use the linear sampler, whatever set_filter chose.
    if (set)
        write_set(set, linear_sampler, texture.view);
    return set;
}

void VulkanSimpleOutput::draw_texture(VkCommandBuffer cmd, VkDescriptorSet set, float x, float y, float w, float h)
{
    auto &vk = context.vk;
    // Binds the pipeline and viewport again because the caller may have bound others in the same
    // render pass.
    vk.vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    vk.vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline_layout, 0, 1, &set, 0, nullptr);
    VkViewport viewport{x, y, w, h, 0.0f, 1.0f};
    vk.vkCmdSetViewport(cmd, 0, 1, &viewport);
    VkExtent2D extent = swapchain.get_extent();
    VkRect2D scissor{{0, 0}, extent};
    vk.vkCmdSetScissor(cmd, 0, 1, &scissor);
    vk.vkCmdDraw(cmd, 3, 1, 0, 0);
}
