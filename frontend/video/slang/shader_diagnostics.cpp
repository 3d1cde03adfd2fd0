#include "shader_diagnostics.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex diagnosticsLock;
std::string diagnostics;
// A broken preset with many passes must not make a box taller than the
// screen; the console has the rest.
constexpr size_t kKeptBytes = 4000;
}  // namespace

void NoteShaderDiagnostic(const std::string &text)
{
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    if (line.empty())
        return;
    std::printf("%s\n", line.c_str());
    std::lock_guard<std::mutex> lock(diagnosticsLock);
    if (diagnostics.size() >= kKeptBytes)
        return;
    if (!diagnostics.empty())
        diagnostics += '\n';
    diagnostics += line.substr(0, kKeptBytes - diagnostics.size());
}

std::string TakeShaderDiagnostics()
{
    std::lock_guard<std::mutex> lock(diagnosticsLock);
    std::string taken;
    taken.swap(diagnostics);
    return taken;
}

void ClearShaderDiagnostics()
{
    std::lock_guard<std::mutex> lock(diagnosticsLock);
    diagnostics.clear();
}
