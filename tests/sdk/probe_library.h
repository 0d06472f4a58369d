// The stand-in extension library, loaded from beside the test program as the runtime loads an
// extension, and its exported entry points.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "sdk/form_interface.h"

namespace vyn::testing {

class ProbeLibrary {
public:
    using CallSlot = int (*)(FormInterface* form, int slot, const wchar_t* const* texts, const int* numbers,
                             wchar_t* result, int capacity);
    using Destroy = void (*)(FormInterface* form);

    ProbeLibrary() {
        wchar_t self[MAX_PATH] = {};
        const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring path(self, length);
        path.erase(path.find_last_of(L"\\/") + 1);
        path += L"vyn_extension_probe.dll";
        module_ = LoadLibraryW(path.c_str());
        if (!module_) return;
        callSlot_ = entry<CallSlot>("vynProbeCallSlot");
        destroyInPlace = entry<Destroy>("vynProbeDestroyInPlace");
        deleteForm = entry<Destroy>("vynProbeDelete");
    }
    ~ProbeLibrary() {
        if (module_) FreeLibrary(module_);
    }
    ProbeLibrary(const ProbeLibrary&) = delete;
    ProbeLibrary& operator=(const ProbeLibrary&) = delete;

    bool loaded() const { return module_ && callSlot_ && destroyInPlace && deleteForm; }

    // Has the library call one operation by its slot; false when it refused (no such slot).
    bool call(FormInterface& form, int slot, const std::vector<std::wstring>& texts = {},
              const std::vector<int>& numbers = {}, std::wstring* result = nullptr) {
        // Arguments the operation does not have show up as these texts and numbers, so a call
        // that takes more than it was given fails its check instead of reading past the lists.
        static const wchar_t kMissing[] = L"(missing)";
        std::vector<const wchar_t*> textPointers;
        for (const std::wstring& text : texts) textPointers.push_back(text.c_str());
        textPointers.resize(textPointers.size() + 6, kMissing);
        std::vector<int> numberList = numbers;
        numberList.resize(numberList.size() + 6, 7777);
        std::vector<wchar_t> buffer(4096, L'\0');
        const bool ok = callSlot_(&form, slot, textPointers.data(), numberList.data(), buffer.data(),
                                  static_cast<int>(buffer.size())) != 0;
        if (result) *result = buffer.data();
        return ok;
    }

    Destroy destroyInPlace = nullptr;
    Destroy deleteForm = nullptr;

private:
    template <typename Function>
    Function entry(const char* name) {
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

    HMODULE module_ = nullptr;
    CallSlot callSlot_ = nullptr;
};

// The decimal text the library gives for a window or instance handle.
template <typename Handle>
std::wstring handleText(Handle handle) {
    return std::to_wstring(static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(handle)));
}

}  // namespace vyn::testing
