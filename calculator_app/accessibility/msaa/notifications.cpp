#include "calculator_app/accessibility/msaa/notifications.h"

#include <utility>

namespace accessibility::msaa {

namespace {

// NotificationKind_ActionCompleted and
// NotificationProcessing_ImportantMostRecent, which the system's headers
// here do not have yet.
constexpr int kActionCompleted = 2;
constexpr int kImportantMostRecent = 1;

// Identifiers that the system's headers name but whose definitions come
// from import libraries only some of which have them.
constexpr CLSID kAccPropServices = {
    0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr IID kIAccPropServices = {
    0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
// UI Automation's LiveSetting property, which Dynamic Annotation sets on a
// window's MSAA object, and its value for a polite live region.
constexpr GUID kLiveSetting = {
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr LONG kPolite = 1;

}  // namespace

const Notifications& Notifications::get() {
    static const Notifications notifications;
    return notifications;
}

Notifications::Notifications() {
    // From the system's folder only, never the program's or the working
    // folder.
    const HMODULE library =
        LoadLibraryExW(L"UIAutomationCore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library) return;
    const auto find = [library]<class Function>(Function*& function, const char* name) {
        function =
            reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    };
    find(listening_, "UiaClientsAreListening");
    find(host_, "UiaHostProviderFromHwnd");
    find(raise_, "UiaRaiseNotificationEvent");
}

bool Notifications::raise(HWND window, const std::wstring& words) const {
    IRawElementProviderSimple* provider = nullptr;
    if (!raisable() || words.empty() || FAILED(host_(window, &provider)) || !provider) {
        return false;
    }
    const Held<IRawElementProviderSimple> held(provider);
    BSTR text = SysAllocStringLen(words.data(), static_cast<UINT>(words.size()));
    BSTR activity = SysAllocString(L"calculator.display");
    const bool raised = text && activity &&
                        SUCCEEDED(raise_(provider, kActionCompleted, kImportantMostRecent, text,
                                         activity));
    SysFreeString(activity);
    SysFreeString(text);
    return raised;
}

void LiveRegion::mark(HWND display) {
    if (!display || tried_ == display) return;
    tried_ = display;
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(kAccPropServices, nullptr, CLSCTX_INPROC_SERVER, kIAccPropServices,
                                reinterpret_cast<void**>(&services)))) {
        return;
    }
    Held<IAccPropServices> held(services);
    VARIANT polite;
    polite.vt = VT_I4;
    polite.lVal = kPolite;
    if (SUCCEEDED(services->SetHwndProp(display, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                        kLiveSetting, polite))) {
        services_ = std::move(held);
    }
}

void LiveRegion::clear(HWND display) {
    if (!services_) return;
    services_->ClearHwndProps(display, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                              &kLiveSetting, 1);
    services_.reset();
}

}  // namespace accessibility::msaa
