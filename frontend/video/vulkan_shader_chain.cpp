/*
 * Runs a multi-pass slang shader preset over each incoming picture and presents the result through
 * the context's swapchain. load_preset throws away any earlier objects, loads and introspects the
 * preset, and builds one SlangPassPipeline per pass. It then makes a shared descriptor pool, the
 * look-up textures and a host-visible buffer holding kFullscreenTriangle. For each frame,
 * render_frame acquires a swapchain image, waits for the current frame slot and resizes targets
 * when needed. It then pushes the picture into the history ring, writes uniforms and descriptors,
 * and draws every pass: each offscreen target in turn, then the last pass into the present render
 * pass. Each frame slot holds its own targets, uniform buffers and descriptor sets, and slot_uses
 * records the fence that last used each slot. Slots rotate through current_slot, while
 * previous_slot names the one whose outputs serve as feedback.
 */
#include "vulkan_shader_chain.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stb_image.h>
#include <vk_mem_alloc.h>

#include "video/slang/preset_ini.h"
#include "video/slang/shader_diagnostics.h"
#include "vulkan_context.h"
#include "vulkan_swapchain.h"
#include "vulkan_texture.h"

VulkanShaderChain::VulkanShaderChain(VulkanContext &context_) : context(context_) {}

VulkanShaderChain::~VulkanShaderChain()
{
    // Pipelines keep pointers into the preset's passes, so they are destroyed before the preset.
    destroy_objects();
    preset.reset();
}

void VulkanShaderChain::destroy_objects()
{
    // Waiting for the device first means no submitted frame still uses the buffer, targets or
    // descriptor sets about to be freed.
    if (context.device) {
        context.wait_device_idle();
        if (vertex_buffer)
            vmaDestroyBuffer(context.allocator, vertex_buffer, vertex_allocation);
    }
    vertex_buffer = VK_NULL_HANDLE;
    vertex_allocation = nullptr;
    // Pipelines give their descriptor sets back to the pool before it goes.
    pipelines.clear();
    // The history pictures and look-up textures are freed after the wait, like the pipelines.
    history.clear();
    lookup_textures.clear();
    if (descriptor_pool && context.device)
        context.vk.vkDestroyDescriptorPool(context.device, descriptor_pool, nullptr);
    descriptor_pool = VK_NULL_HANDLE;
}

bool VulkanShaderChain::load_preset(const std::string &path)
{
    // A missing extension only prints a warning; loading goes on.
    if (!ends_with_ignore_case(path, ".slangp"))
        std::printf("Warning: loading preset without .slangp extension\n");
    // The old objects go before the new preset replaces the old one, so no pipeline is left
    // pointing at freed passes.
    destroy_objects();
    preset = std::make_unique<SlangPreset>();
    // Each failure below notes a diagnostic or prints a message, then returns false.
    if (!preset->load_preset_file(path)) {
        NoteShaderDiagnostic("Couldn't load preset file: " + path);
        return false;
    }
    if (!preset->introspect()) {
        NoteShaderDiagnostic("Failed introspection process in preset: " + path);
        return false;
    }
    // Every sampler must name a picture the chain holds.
    if (!validate_preset_indices(*preset))
        return false;

    const size_t pass_count = preset->passes.size();
    uint32_t sampler_total = 0, ubo_passes = 0;
    for (size_t i = 0; i < pass_count; i++) {
        const SlangPass &pass = preset->passes[i];
        auto pipeline = std::make_unique<SlangPassPipeline>();
        pipeline->attach(context, pass);
        // Only the last pass is built with true; it is the pass that render_frame draws through
        // the swapchain's present render pass instead of an offscreen target.
        if (!pipeline->build_pipeline(i + 1 == pass_count)) {
            NoteShaderDiagnostic("Couldn't create pipeline for shader: " + pass.path);
            return false;
        }
        pipelines.push_back(std::move(pipeline));
        sampler_total += static_cast<uint32_t>(pass.samplers.size());
        // The bool adds 1 for each pass that has a uniform block.
        ubo_passes += pass.ubo_size != 0;
    }
    history_depth = chain_history_depth(*preset);

    std::vector<VkDescriptorPoolSize> sizes;
    // Each pass gets one descriptor set per frame slot. For example, 3 passes, 2 of them with
    // uniforms and 5 samplers in all, with F slots, need 3F sets, 2F uniform buffers and 5F image
    // samplers. A type with no descriptors is left out, because Vulkan pool sizes must be
    // non-zero.
    if (ubo_passes)
        sizes.push_back({VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, frame_slots * ubo_passes});
    if (sampler_total)
        sizes.push_back({VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, frame_slots * sampler_total});
    VkDescriptorPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    // Sets must be freeable one at a time because pipelines hand their sets back when cleared.
    poolInfo.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    poolInfo.maxSets = frame_slots * static_cast<uint32_t>(pass_count);
    poolInfo.poolSizeCount = static_cast<uint32_t>(sizes.size());
    poolInfo.pPoolSizes = sizes.data();
    if (context.vk.vkCreateDescriptorPool(context.device, &poolInfo, nullptr, &descriptor_pool) != VK_SUCCESS) {
        descriptor_pool = VK_NULL_HANDLE;
        return false;
    }
    // Frame resources allocate their descriptor sets from the pool, so they can only be built once
    // the pool exists.
    for (auto &pipeline : pipelines)
        if (!pipeline->build_frame_resources(descriptor_pool)) {
            std::printf("Couldn't create pipeline for shader: %s\n", pipeline->pass->path.c_str());
            return false;
        }
    if (!load_lookup_textures())
        return false;

    VkBufferCreateInfo buffer{};
    buffer.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    // The buffer holds exactly the full-screen triangle that every pass draws with three vertices.
    buffer.size = sizeof(kFullscreenTriangle);
    buffer.usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    buffer.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VmaAllocationCreateInfo memory{};
    // The buffer is host-visible memory written once in sequence. It is mapped, filled and
    // unmapped, then flushed so the writes reach the device on memory that is not coherent.
    memory.flags = VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT;
    memory.requiredFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    if (vmaCreateBuffer(context.allocator, &buffer, &memory, &vertex_buffer, &vertex_allocation, nullptr) !=
        VK_SUCCESS) {
        vertex_buffer = VK_NULL_HANDLE;
        vertex_allocation = nullptr;
        return false;
    }
    void *mapped = nullptr;
    if (vmaMapMemory(context.allocator, vertex_allocation, &mapped) != VK_SUCCESS)
        return false;
    std::memcpy(mapped, kFullscreenTriangle, sizeof(kFullscreenTriangle));
    vmaUnmapMemory(context.allocator, vertex_allocation);
    vmaFlushAllocation(context.allocator, vertex_allocation, 0, sizeof(kFullscreenTriangle));

    // The per-preset frame state is reset. Slot 0 is drawn first, and the cleared slot_uses stops
    // wait_for_slot from waiting on fences recorded under the old preset. last_sizes of zero makes
    // the first compute_pass_sizes run, because render_frame never passes a zero picture width.
    frame_counter = 0;
    current_slot = 0;
    previous_slot = 2;
    slot_uses = {};
    last_sizes = {0, 0, 0, 0};
    frame_state = SlangFrameState();
    // Look-up sizes are stored in preset->textures order, so a User sampler's index picks the same
    // texture here and in write_pass_descriptors.
    for (const auto &texture : lookup_textures)
        frame_state.lookup_sizes.push_back(
            {static_cast<int32_t>(texture->width), static_cast<int32_t>(texture->height)});
    context.wait_device_idle();
    return true;
}

bool VulkanShaderChain::load_lookup_textures()
{
    lookup_textures.clear();
    for (const SlangTexture &entry : preset->textures) {
        int width = 0, height = 0, channels = 0;
        // Four channels are forced so that every file, whatever it holds, matches the R8G8B8A8
        // format used below.
        stbi_uc *pixels = stbi_load(entry.path.c_str(), &width, &height, &channels, 4);
        // A decode failure, or a side that is zero or larger than kMaxTargetSize, fails the whole
        // preset load.
        if (!pixels || width <= 0 || height <= 0 || width > kMaxTargetSize || height > kMaxTargetSize) {
            std::printf("Couldn't load look-up texture: %s\n", entry.path.c_str());
            stbi_image_free(pixels);
            return false;
        }
        auto texture = std::make_unique<VulkanTexture>();
        texture->attach(context);
        texture->create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), VK_FORMAT_R8G8B8A8_UNORM,
                        address_mode_from_wrap_mode(entry.wrap_mode), entry.linear, entry.mipmap);
        texture->upload_now(pixels, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0);
        texture->drop_staging();
        stbi_image_free(pixels);
        lookup_textures.push_back(std::move(texture));
    }
    return true;
}

void VulkanShaderChain::compute_pass_sizes(int width, int height, int viewport_width, int viewport_height)
{
    const std::array<int32_t, 4> sizes{width, height, viewport_width, viewport_height};
    // The sizes are recomputed only when the picture or viewport size changes. A steady 256×224
    // picture in a 1280×960 viewport is computed once, and size_computations counts only real
    // recomputes.
    if (pipelines.empty() || sizes == last_sizes)
        return;
    last_sizes = sizes;
    size_computations++;
    frame_state.passes = ::compute_pass_sizes(*preset, {width, height}, {viewport_width, viewport_height});
    for (size_t i = 0; i < pipelines.size(); i++) {
        // targets_ready compares each target against output_size, so a change here forces
        // targets_ready to report stale targets and triggers a remake on the next check.
        pipelines[i]->input_size = frame_state.passes[i].input;
        pipelines[i]->output_size = frame_state.passes[i].output;
    }
}

void VulkanShaderChain::push_original(VkCommandBuffer cmd, const void *pixels, int width, int height, int stride,
                                      VkFormat format)
{
    const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    std::unique_ptr<VulkanTexture> texture;
    // The newest picture sits at the front. Once the ring holds more than history_depth pictures,
    // the oldest is reused instead of allocated. With a depth of 2, the fourth frame recycles the
    // first picture, so the ring stays at 3: the current picture plus 2 earlier ones.
    if (history.size() > static_cast<size_t>(history_depth)) {
        texture = std::move(history.back());
        history.pop_back();
        if (cmd) {
            // The previous frame may still sample the oldest picture.
            context.vk.vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                            0, 0, nullptr, 0, nullptr, 0, nullptr);
        }
        // A recycled picture is kept only when its size and format match; otherwise it is remade.
        if (texture->width != w || texture->height != h || texture->format != format) {
            // Frames still in flight may read the old image.
            context.wait_device_idle();
            // The recycled texture keeps its own address mode, filtering and mipmap setting, so
            // the remade picture samples the same way.
            const VkSamplerAddressMode mode = texture->address_mode;
            const bool linear = texture->linear, mipmap = texture->mipmap;
            texture->release();
            texture->create(w, h, format, mode, linear, mipmap);
        }
    } else {
        // New pictures take their sampling settings from the first pass, the one that reads the
        // original picture.
        const SlangPass &first = preset->passes.front();
        texture = std::make_unique<VulkanTexture>();
        texture->attach(context);
        texture->create(w, h, format, address_mode_from_wrap_mode(first.wrap_mode), first.filter_linear,
                        first.mipmap_input);
    }
    // With a command buffer the upload is recorded into this frame; without one it is done at
    // once.
    if (cmd)
        texture->record_upload(cmd, pixels, w, h, static_cast<uint32_t>(stride));
    else
        texture->upload_now(pixels, w, h, static_cast<uint32_t>(stride));
    history.push_front(std::move(texture));
}

void VulkanShaderChain::write_pass_uniforms()
{
    // History sizes are listed newest first, matching the order of the ring.
    frame_state.history.resize(history.size());
    for (size_t i = 0; i < history.size(); i++)
        frame_state.history[i] = {static_cast<int32_t>(history[i]->width), static_cast<int32_t>(history[i]->height)};
    frame_state.frame_count = frame_counter;
    for (size_t p = 0; p < pipelines.size(); p++) {
        SlangPassPipeline &pipeline = *pipelines[p];
        SlangPassPipeline::FrameSlot &slot = pipeline.frame_slots[static_cast<size_t>(current_slot)];
        void *mapped = nullptr;
        // With no uniform allocation or a failed map, an empty span is passed, so only the push
        // constants get written.
        if (slot.uniform_allocation && vmaMapMemory(context.allocator, slot.uniform_allocation, &mapped) != VK_SUCCESS)
            mapped = nullptr;
        std::span<uint8_t> ubo;
        if (mapped)
            ubo = {static_cast<uint8_t *>(mapped), static_cast<size_t>(pipeline.pass->ubo_size)};
        ::write_pass_uniforms(*preset, p, frame_state, ubo, pipeline.push_constants);
        if (mapped) {
            vmaUnmapMemory(context.allocator, slot.uniform_allocation);
            // The whole allocation is flushed so the CPU writes reach the device even on memory
            // that is not coherent.
            vmaFlushAllocation(context.allocator, slot.uniform_allocation, 0, VK_WHOLE_SIZE);
        }
    }
}

void VulkanShaderChain::ensure_targets(int slot)
{
    // The last pass draws into the swapchain and needs a target only when its output is fed back.
    // For example, 3 passes without feedback give targets to passes 0 and 1.
    const size_t count = pipelines.size() - (preset->last_pass_feedback ? 0 : 1);
    for (size_t i = 0; i < count; i++) {
        // A target gets mip levels only when the pass that reads it asks for mipmapped input.
        const bool mipmap = i + 1 < preset->passes.size() && preset->passes[i + 1].mipmap_input;
        pipelines[i]->ensure_target(slot, mipmap);
    }
}

bool VulkanShaderChain::targets_ready(int slot) const
{
    // A target counts as stale when it has no framebuffer or its size differs from the pass's
    // current output size.
    const size_t count = pipelines.size() - (preset->last_pass_feedback ? 0 : 1);
    for (size_t i = 0; i < count; i++) {
        const SlangPassPipeline &pipeline = *pipelines[i];
        const SlangPassTarget &target = pipeline.frame_slots[static_cast<size_t>(slot)].target;
        if (!target.framebuffer || target.width != static_cast<uint32_t>(pipeline.output_size.width) ||
            target.height != static_cast<uint32_t>(pipeline.output_size.height))
            return false;
    }
    return true;
}

void VulkanShaderChain::remake_targets(int slot)
{
    // Besides the frame that drew into a slot's targets, the one after it
    // read them as feedback: neither may still run when they go.
    context.wait_device_idle();
    ensure_targets(slot);
}

void VulkanShaderChain::wait_for_slot(int slot)
{
    // A slot's targets, uniforms and descriptor sets are rewritten only
    // once the frame that last recorded them is done, however many
    // swapchain images are in flight.
    SlotUse &use = slot_uses[static_cast<size_t>(slot)];
    // The wait happens only for a fence recorded for this slot under the current swapchain
    // generation that differs from the fence of the frame now being recorded. The fence is
    // forgotten either way.
    if (use.fence && use.swapchain_generation == context.swapchain->rebuilds &&
        use.fence != context.swapchain->current_fence())
        context.vk.vkWaitForFences(context.device, 1, &use.fence, VK_TRUE, UINT64_MAX);
    use.fence = VK_NULL_HANDLE;
}

void VulkanShaderChain::write_pass_descriptors(VkCommandBuffer cmd, size_t pass_index, int slot)
{
    auto &vk = context.vk;
    SlangPassPipeline &pipeline = *pipelines[pass_index];
    VkDescriptorSet set = pipeline.frame_slots[static_cast<size_t>(slot)].descriptor_set;
    const SlangPass &pass = *pipeline.pass;

    VkWriteDescriptorSet write{};
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    write.dstSet = set;
    write.descriptorCount = 1;
    // The uniform buffer is written only for passes that have a uniform block.
    if (pass.ubo_size != 0) {
        const VkDescriptorBufferInfo buffer{pipeline.frame_slots[static_cast<size_t>(slot)].uniform_buffer, 0,
                                            pass.ubo_size};
        write.dstBinding = pass.ubo_binding;
        write.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        write.pBufferInfo = &buffer;
        vk.vkUpdateDescriptorSets(context.device, 1, &write, 0, nullptr);
        // buffer goes out of scope with this block, so the pointer is cleared before the write
        // struct is reused for images.
        write.pBufferInfo = nullptr;
    }

    const size_t pass_count = pipelines.size();
    for (const SlangSampler &sampler : pass.samplers) {
        // Indices were checked at load; anything else binds this frame's
        // picture rather than reading outside the lists.
        VkDescriptorImageInfo image{pipelines[0]->sampler, history.front()->view,
                                    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        // A negative index counts as 0 for history lookups and fails the bounds checks of the
        // other cases.
        const int32_t n = sampler.index;
        const size_t un = static_cast<size_t>(std::max(n, 0));
        switch (sampler.semantic) {
        // An index past the ring clamps to the oldest picture. For example, with 3 pictures, index
        // 5 reads history[2].
        case OriginalHistory: image.imageView = history[std::min(un, history.size() - 1)]->view; break;
        case PassOutput:
            // A pass may read only outputs of earlier passes from the same frame. The sampler is
            // that of the pass after the producer: pass 3 reading pass 0's output samples it with
            // pass 1's sampler.
            if (n >= 0 && un < pass_index) {
                image.imageView = pipelines[un]->frame_slots[static_cast<size_t>(slot)].target.sampling_view;
                image.sampler = pipelines[un + 1]->sampler;
            }
            break;
        case PassFeedback:
            // Feedback reads the previous slot's target, and the last pass's output qualifies only
            // when the preset feeds it back. Stale previous-slot targets are remade here, which
            // waits for the device to go idle.
            if (n >= 0 && un < pass_count && (un + 1 < pass_count || preset->last_pass_feedback)) {
                if (!targets_ready(previous_slot))
                    remake_targets(previous_slot);
                SlangPassTarget &target = pipelines[un]->frame_slots[static_cast<size_t>(previous_slot)].target;
                if (target.image) {
                    // A target never drawn is cleared to black so the first feedback reads are
                    // defined.
                    if (!target.written)
                        target.clear_to_black(cmd);
                    image.imageView = target.sampling_view;
                    // The consuming pass's sampler is used, or the last pass's own sampler when
                    // the last pass is the source.
                    image.sampler = pipelines[un + 1 < pass_count ? un + 1 : un]->sampler;
                }
            }
            break;
        case User:
            if (n >= 0 && un < lookup_textures.size()) {
                image.imageView = lookup_textures[un]->view;
                image.sampler = lookup_textures[un]->sampler;
            }
            break;
        default: break;
        }
        write.dstBinding = static_cast<uint32_t>(sampler.binding);
        write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        write.pImageInfo = &image;
        vk.vkUpdateDescriptorSets(context.device, 1, &write, 0, nullptr);
    }
}

void VulkanShaderChain::copy_feedback(VkCommandBuffer cmd, int vx, int vy, int vw, int vh)
{
    // The last pass draws straight into the swapchain, so to keep its output for feedback, the
    // drawn region is blitted from the swapchain image into the last pass's target in the current
    // slot.
    SlangPassTarget &target = pipelines.back()->frame_slots[static_cast<size_t>(current_slot)].target;
    if (!target.image)
        return;
    const VkExtent2D extent = context.swapchain->get_extent();
    // The region is clamped to the swapchain. With a 1280-wide image, x = −40 and width 1360, the
    // copy runs from x0 = 0 to x1 = 1280.
    const int32_t x0 = std::clamp(vx, 0, static_cast<int32_t>(extent.width));
    const int32_t y0 = std::clamp(vy, 0, static_cast<int32_t>(extent.height));
    const int32_t x1 = std::clamp(vx + vw, x0, static_cast<int32_t>(extent.width));
    const int32_t y1 = std::clamp(vy + vh, y0, static_cast<int32_t>(extent.height));
    const VkImage swap = context.swapchain->current_image();

    // An undefined old layout discards the target's old contents, which the blit replaces.
    record_layout_transition_base_level(context, cmd, target.image, VK_IMAGE_LAYOUT_UNDEFINED,
                                        VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    // The present render pass has just written the image.
    VkImageMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    barrier.oldLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    barrier.newLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    barrier.image = swap;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    context.vk.vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                                    0, 0, nullptr, 0, nullptr, 1, &barrier);
    // An empty region skips the blit, but the layout changes still run so the target can be
    // sampled and the image presented.
    if (x1 > x0 && y1 > y0) {
        VkImageBlit blit{};
        blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        blit.srcOffsets[0] = {x0, y0, 0};
        blit.srcOffsets[1] = {x1, y1, 1};
        blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        // The destination starts at the origin and is capped at the target's size. When the target
        // is smaller, the blit scales the region down with nearest filtering.
        blit.dstOffsets[1] = {std::min(x1 - x0, static_cast<int32_t>(target.width)),
                              std::min(y1 - y0, static_cast<int32_t>(target.height)), 1};
        context.vk.vkCmdBlitImage(cmd, swap, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, target.image,
                                  VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_NEAREST);
    }
    record_layout_transition_base_level(context, cmd, target.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                        VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    // The swapchain image goes back to the present layout so it can be presented.
    record_layout_transition_base_level(context, cmd, swap, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                        VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    // Marking the target as written stops a later feedback read from clearing it.
    target.written = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
}

bool VulkanShaderChain::render_frame(const void *pixels, int width, int height, int stride, VkFormat format, int vx,
                                     int vy, int vw, int vh)
{
    // The frame is refused when no preset is loaded, there is no vertex buffer, or the picture is
    // empty. It is also refused when acquire fails; in each case nothing is recorded.
    if (pipelines.empty() || !vertex_buffer || width <= 0 || height <= 0)
        return false;
    VulkanSwapchain &swapchain = *context.swapchain;
    if (!swapchain.acquire_frame())
        return false;
    auto &vk = context.vk;
    VkCommandBuffer cmd = swapchain.current_command_buffer();
    // The slot's uniforms and descriptor sets are touched only after the frame that last used them
    // has finished.
    wait_for_slot(current_slot);

    compute_pass_sizes(width, height, vw, vh);
    // Pass sizes depend on the picture and viewport sizes only; the viewport offset matters only
    // for the last pass.
    if (!targets_ready(current_slot))
        remake_targets(current_slot);
    // Readiness is checked again because a remake need not succeed.
    const bool ready = targets_ready(current_slot);
    // The picture is pushed before the uniforms are written, so the history sizes already include
    // it.
    push_original(cmd, pixels, width, height, stride, format);
    frame_state.picture = {width, height};
    frame_state.viewport = {vw, vh};
    write_pass_uniforms();

    const size_t pass_count = pipelines.size();
    const VkDeviceSize offset = 0;
    // When the targets are not ready, no pass is drawn.
    for (size_t p = 0; ready && p < pass_count; p++) {
        SlangPassPipeline &pipeline = *pipelines[p];
        SlangPassPipeline::FrameSlot &slot = pipeline.frame_slots[static_cast<size_t>(current_slot)];
        const bool last = p + 1 == pass_count;
        write_pass_descriptors(cmd, p, current_slot);
        // Intermediate passes clear their target to opaque black before drawing.
        if (!last) {
            VkClearValue clear{};
            clear.color = {{0.0f, 0.0f, 0.0f, 1.0f}};
            VkRenderPassBeginInfo begin{};
            begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
            begin.renderPass = pipeline.render_pass;
            begin.framebuffer = slot.target.framebuffer;
            begin.renderArea = {{0, 0}, {slot.target.width, slot.target.height}};
            begin.clearValueCount = 1;
            begin.pClearValues = &clear;
            vk.vkCmdBeginRenderPass(cmd, &begin, VK_SUBPASS_CONTENTS_INLINE);
        } else {
            // The last pass draws inside the swapchain's own present render pass.
            swapchain.begin_present_render_pass();
        }
        vk.vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.pipeline);
        vk.vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.pipeline_layout, 0, 1,
                                   &slot.descriptor_set, 0, nullptr);
        vk.vkCmdBindVertexBuffers(cmd, 0, 1, &vertex_buffer, &offset);
        if (!pipeline.push_constants.empty())
            vk.vkCmdPushConstants(cmd, pipeline.pipeline_layout, VK_SHADER_STAGE_ALL_GRAPHICS, 0,
                                  static_cast<uint32_t>(pipeline.push_constants.size()),
                                  pipeline.push_constants.data());
        VkViewport viewport{0.0f, 0.0f, float(pipeline.output_size.width), float(pipeline.output_size.height),
                            0.0f, 1.0f};
        VkRect2D scissor{
            {0, 0},
            {static_cast<uint32_t>(pipeline.output_size.width), static_cast<uint32_t>(pipeline.output_size.height)}};
        if (last) {
            // The last pass draws at the output viewport's offset. With vx = −40 and vw = 1360,
            // the scissor starts at x 0 with width 1320.
            viewport = {float(vx), float(vy), float(vw), float(vh), 0.0f, 1.0f};
            // A scissor must not start left of or above the image.
            scissor = {{std::max(vx, 0), std::max(vy, 0)},
                       {static_cast<uint32_t>(std::max(vw + std::min(vx, 0), 0)),
                        static_cast<uint32_t>(std::max(vh + std::min(vy, 0), 0))}};
        }
        vk.vkCmdSetViewport(cmd, 0, 1, &viewport);
        vk.vkCmdSetScissor(cmd, 0, 1, &scissor);
        vk.vkCmdDraw(cmd, 3, 1, 0, 0);
        if (!last) {
            vk.vkCmdEndRenderPass(cmd);
            // The barrier orders this pass's writes before the next pass samples them, and the mip
            // chain is built from the finished level 0.
            record_pass_barrier(context, cmd);
            slot.target.build_mip_chain(cmd);
            // Drawn through the render pass, which leaves it ready to be
            // sampled: a later feedback read must not clear it.
            slot.target.written = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
        } else {
            swapchain.end_present_render_pass();
            record_pass_barrier(context, cmd);
            // The feedback copy runs after the present render pass has ended, while the swapchain
            // image is in the present layout.
            if (preset->last_pass_feedback)
                copy_feedback(cmd, vx, vy, vw, vh);
        }
    }
    if (!ready) {
        // No target could be made at this size: a black frame, so that the
        // acquired image is still presented.
        swapchain.begin_present_render_pass();
        swapchain.end_present_render_pass();
    }
    swapchain.submit_frame();
    // The slot's fence and swapchain generation are recorded so wait_for_slot knows what to wait
    // on when this slot comes round again.
    slot_uses[static_cast<size_t>(current_slot)] = {swapchain.current_fence(), swapchain.rebuilds};

    // The slot just drawn becomes the feedback source for the next frame. Slots rotate modulo
    // frame_slots: with 3 slots, 0, 1, 2, 0.
    previous_slot = current_slot;
    current_slot = (current_slot + 1) % frame_slots;
    frame_counter++;
    return true;
}
