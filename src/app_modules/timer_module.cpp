#include "app_modules/timer_module.h"

#include <mmsystem.h>

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>

#include "bridge/event_calls.h"
#include "bridge/movie_delivery.h"
#include "bridge/text_rules.h"
#include "modules/builtin_modules.h"
#include "modules/simple_method.h"
#include "sdk/form_interface.h"
#include "util/system_library.h"

namespace vyn::modules {

namespace {

constexpr const api::Module& kTimerList = api::module(L"vyn.Application.Timer");

// The multimedia timer, from the system's winmm.dll, loaded when the first timer object is made.
const util::SystemFunction<decltype(&timeGetDevCaps)> kTimeGetDevCaps{L"winmm.dll", "timeGetDevCaps"};
const util::SystemFunction<decltype(&timeBeginPeriod)> kTimeBeginPeriod{L"winmm.dll", "timeBeginPeriod"};
const util::SystemFunction<decltype(&timeEndPeriod)> kTimeEndPeriod{L"winmm.dll", "timeEndPeriod"};
const util::SystemFunction<decltype(&timeSetEvent)> kTimeSetEvent{L"winmm.dll", "timeSetEvent"};
const util::SystemFunction<decltype(&timeKillEvent)> kTimeKillEvent{L"winmm.dll", "timeKillEvent"};

const wchar_t kSinkClass[] = L"VynTimerTicks";
// Sent to the sink window with a TimerTick in lParam, valid while the message is handled.
constexpr UINT kTickMessage = WM_APP + 1;

// The timer thread's view of every timer object: what a tick carries, and the count. An entry is
// made with its timer object and removed when the object is destroyed; keys are never reused.
//
// The board lives for the whole process and is never destroyed: the system may still be running
// an expiry of a timer that was killed a moment ago (a kill does not wait for it), and that
// expiry must find the board, and no entry, whenever it comes.
class TickBoard {
public:
    uintptr_t add(HWND sink, int32_t formId) {
        std::lock_guard<std::mutex> hold(guard_);
        const uintptr_t key = nextKey_++;
        Entry& entry = entries_[key];
        entry.sink = sink;
        entry.formId = formId;
        return key;
    }

    void remove(uintptr_t key) {
        std::lock_guard<std::mutex> hold(guard_);
        entries_.erase(key);
    }

    void started(uintptr_t key, int32_t timerId, bool periodic) {
        std::lock_guard<std::mutex> hold(guard_);
        auto found = entries_.find(key);
        if (found == entries_.end()) return;
        found->second.timerId = timerId;
        found->second.periodic = periodic;
        found->second.running = true;
    }

    // Marks the timer stopped; true when its system event may still exist and must be killed
    // (a one-shot event that has fired is gone, and its handle may already name another timer).
    bool stopped(uintptr_t key) {
        std::lock_guard<std::mutex> hold(guard_);
        auto found = entries_.find(key);
        if (found == entries_.end()) return true;
        found->second.running = false;
        return !found->second.fired;
    }

    bool running(uintptr_t key) const {
        std::lock_guard<std::mutex> hold(guard_);
        auto found = entries_.find(key);
        return found != entries_.end() && found->second.running;
    }

    uint32_t count(uintptr_t key) const {
        std::lock_guard<std::mutex> hold(guard_);
        auto found = entries_.find(key);
        return found == entries_.end() ? 0 : found->second.count;
    }

    // One expiry, on the timer thread: the tick to deliver, counted whether or not the movie will
    // get it; false for a timer that has been stopped or destroyed.
    bool expire(uintptr_t key, TimerTick& tick, HWND& sink) {
        std::lock_guard<std::mutex> hold(guard_);
        auto found = entries_.find(key);
        if (found == entries_.end() || !found->second.running) return false;
        Entry& entry = found->second;
        tick.key = key;
        tick.timerId = entry.timerId;
        tick.formId = entry.formId;
        tick.count = entry.count++;
        if (!entry.periodic) entry.fired = true;
        sink = entry.sink;
        return true;
    }

    std::atomic<int> waiting{0};

private:
    struct Entry {
        HWND sink = nullptr;
        int32_t timerId = 0;
        int32_t formId = 0;
        uint32_t count = 0;
        bool periodic = false;
        bool running = false;
        bool fired = false;
    };

    mutable std::mutex guard_;
    std::unordered_map<uintptr_t, Entry> entries_;
    uintptr_t nextKey_ = 1;
};

TickBoard& board() {
    static TickBoard* const instance = new TickBoard();
    return *instance;
}

// The system's timer thread calls this for every expiry. It reads nothing but the board, and
// waits, holding nothing, until the user-interface thread has taken the tick.
void CALLBACK timerExpired(UINT, UINT, DWORD_PTR key, DWORD_PTR, DWORD_PTR) {
    TimerTick tick;
    HWND sink = nullptr;
    if (!board().expire(static_cast<uintptr_t>(key), tick, sink)) return;
    board().waiting.fetch_add(1);
    SendMessageW(sink, kTickMessage, 0, reinterpret_cast<LPARAM>(&tick));
    board().waiting.fetch_sub(1);
}

void registerSinkClass(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kSinkClass;
    RegisterClassExW(&windowClass);  // fails harmlessly when an earlier module registered it
}

std::wstring decimal(int64_t value) { return std::to_wstring(value); }

}  // namespace

// ----- AppTimer ------------------------------------------------------------------------------------

AppTimer::AppTimer(int32_t formId, HWND sink) : formId_(formId), key_(board().add(sink, formId)) {
    TIMECAPS caps = {};
    if (kTimeGetDevCaps && kTimeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR) {
        resolution_ = caps.wPeriodMin < caps.wPeriodMax ? caps.wPeriodMin : caps.wPeriodMax;
        periodBegun_ = kTimeBeginPeriod && kTimeBeginPeriod(resolution_) == TIMERR_NOERROR;
    }
}

AppTimer::~AppTimer() {
    stopTimer();
    board().remove(key_);
    if (periodBegun_ && kTimeEndPeriod) kTimeEndPeriod(resolution_);
}

void AppTimer::startTimer(int32_t timerId, int32_t interval, bool periodic) {
    id_ = timerId;
    // The board knows the timer before the system can let it expire.
    board().started(key_, timerId, periodic);
    // Not TIME_KILL_SYNCHRONOUS: such a kill waits for a running expiry, which may itself be
    // waiting for the user-interface thread that kills.
    // Without the library the timer never starts, as one the system refuses.
    handle_ = kTimeSetEvent ? kTimeSetEvent(static_cast<UINT>(interval), resolution_, timerExpired,
                                            static_cast<DWORD_PTR>(key_),
                                            (periodic ? TIME_PERIODIC : TIME_ONESHOT) | TIME_CALLBACK_FUNCTION)
                            : 0;
}

void AppTimer::stopTimer() {
    const bool mayExist = board().stopped(key_);
    if (handle_ != 0 && mayExist && kTimeKillEvent) kTimeKillEvent(handle_);
    handle_ = 0;
}

bool AppTimer::accepts(const TimerTick& tick) const { return tick.key == key_ && board().running(key_); }

uint32_t AppTimer::count() const { return board().count(key_); }

// ----- TimerModule ---------------------------------------------------------------------------------

TimerModule::TimerModule(ApplicationServices& services)
    : RuntimeModule(kBuiltInAuthor, L"1.0.0", kTimerList.name), services_(services) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    registerSinkClass(instance, &TimerModule::sinkProcedure);
    sink_.reset(CreateWindowExW(0, kSinkClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr));
    if (sink_) SetWindowLongPtrW(sink_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TimerModule::~TimerModule() {
    destroyTimers();
    if (sink_) SetWindowLongPtrW(sink_.get(), GWLP_USERDATA, 0);
    sink_.reset();
}

bool TimerModule::registerMethods() {
    using Arguments = SimpleMethod::Arguments;
    return addListedMethods(
        *this, kTimerList,
        {
            {L"start", acting([this](FormInterface& form, const Arguments& a) {
                 start(form.getId(), bridge::readInteger(a[0]), bridge::readInteger(a[1]), a[2] != L"false");
             })},
            {L"stop", acting([this](FormInterface&, const Arguments& a) { stop(bridge::readInteger(a[0])); })},
            {L"stopAll", acting([this](FormInterface&, const Arguments&) { stopAll(); })},
        });
}

void TimerModule::clearMethods() {
    RuntimeModule::clearMethods();
    destroyTimers();
}

void TimerModule::start(int32_t formId, int32_t timerId, int32_t interval, bool periodic) {
    // A timer under that id goes first, so that its count never carries over.
    timers_.erase(timerId);
    auto timer = std::make_unique<AppTimer>(formId, sink_.get());
    AppTimer& started = *timer;
    timers_[timerId] = std::move(timer);
    started.startTimer(timerId, interval, periodic);
}

void TimerModule::stop(int32_t timerId) {
    auto found = timers_.find(timerId);
    if (found != timers_.end()) found->second->stopTimer();
}

void TimerModule::stopAll() {
    for (auto& entry : timers_) entry.second->stopTimer();
}

void TimerModule::destroyTimers() {
    // A late expiry of a destroyed timer finds no board entry, and a tick already waiting for the
    // sink window finds no timer: neither reaches a movie after this.
    timers_.clear();
}

const AppTimer* TimerModule::timer(int32_t timerId) const {
    auto found = timers_.find(timerId);
    return found == timers_.end() ? nullptr : found->second.get();
}

int TimerModule::ticksWaiting() { return board().waiting.load(); }

LRESULT CALLBACK TimerModule::sinkProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kTickMessage) {
        if (auto* module = reinterpret_cast<TimerModule*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            module->deliver(*reinterpret_cast<const TimerTick*>(lParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void TimerModule::deliver(const TimerTick& tick) {
    auto found = timers_.find(tick.timerId);
    if (found == timers_.end() || !found->second->accepts(tick)) return;
    static constexpr const api::Event& kTimerEvent = api::event(L"Timer");
    const std::wstring count = decimal(tick.count);
    const bridge::EventCalls calls = bridge::eventCalls(kTimerEvent, {count}, {count}, decimal(tick.timerId));
    // The form is looked up for each call: the movie's handler may close it in between.
    if (FormInterface* form = services_.findForm(tick.formId))
        bridge::deliverToMovie(*form, calls.handler.function, calls.handler.argumentText, calls.handler.delimiter);
    if (FormInterface* form = services_.findForm(tick.formId))
        bridge::deliverToMovie(*form, calls.record.function, calls.record.argumentText, calls.record.delimiter);
}

}  // namespace vyn::modules
