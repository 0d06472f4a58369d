// Events delivered per second to one form, in process: an application started from a record in
// memory with one form, then EVENTS form-resize events raised the way the runtime raises them
// (the handler call, then the record call, both through deliverToMovie). Measured for a movie
// that has not declared itself an ActionScript 3 movie (both calls set the call variable) and for
// one that has (the handler call goes as an invoke of the event callback).
//
//   events_bench.exe [EVENTS]          (default 20000)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/application.h"
#include "bridge/movie_delivery.h"
#include "modules/module_registry.h"
#include "payload/blob.h"
#include "payload/settings.h"
#include "player/player_test_hooks.h"

namespace {

using namespace vyn;

// A minimal SWF 9: header, empty frame rectangle, 12 fps, one frame, End tag.
std::vector<uint8_t> tinyMovie() { return {'F', 'W', 'S', 9, 15, 0, 0, 0, 0x00, 0x00, 12, 1, 0, 0, 0}; }

payload::ProjectSettings oneForm() {
    payload::FormDefinition form;
    form.name = u"main";
    form.title = u"Events benchmark";
    form.x = 40;
    form.y = 30;
    form.width = 320;
    form.height = 240;
    form.visibleAtStart = true;
    form.systemMenu = true;
    form.popupStyle = false;
    form.movie = payload::Blob::fromPlain(payload::BlobKind::Movie, tinyMovie());
    payload::ProjectSettings settings;
    settings.applicationTitle = u"Events benchmark";
    settings.forms.push_back(std::move(form));
    return settings;
}

void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// One event as the runtime raises a form resize: handler call, then record call.
bool raiseResize(forms::Form& form) {
    const bool handled = bridge::deliverToMovie(form, L"onFormResize", L"main,800,600,808,634", L",");
    const bool recorded = bridge::deliverToMovie(
        form, L"vyn.__dispatchEvent", L"FormResize{}Application{}{}formname<{z}>main<{!z!}>clientWidth<{z}>800", L"{}");
    return handled && recorded;
}

// Seconds taken by `events` events, after a short warm-up; negative when a delivery failed.
double timeEvents(forms::Form& form, int events) {
    for (int i = 0; i < 200; ++i)
        if (!raiseResize(form)) return -1;
    pumpMessages();
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (int i = 0; i < events; ++i)
        if (!raiseResize(form)) return -1;
    QueryPerformanceCounter(&end);
    return double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

// The player's record of what reached the movie, to make sure that the timed calls were real
// deliveries and went by the transport the run is named after.
class DeliveryLog {
public:
    static void observe(const wchar_t* line, void* self) {
        auto* log = static_cast<DeliveryLog*>(self);
        std::lock_guard<std::mutex> lock(log->mutex_);
        const std::wstring text(line);
        if (text.find(L"onFormResize") != std::wstring::npos) {
            if (text.find(L"\tCallFunction\t") != std::wstring::npos) ++log->handlerInvokes_;
            if (text.find(L"\tSetVariable\t") != std::wstring::npos) ++log->handlerVariables_;
        }
        if (text.find(L"\tSetVariable\t") != std::wstring::npos &&
            text.find(L"vyn.__dispatchEvent") != std::wstring::npos)
            ++log->records_;
    }
    // Waits briefly for one event's lines; true when they show the expected transport.
    bool sawOneEvent(bool asInvoke) {
        for (int i = 0; i < 200; ++i) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (records_ == 1 && handlerInvokes_ == (asInvoke ? 1 : 0) && handlerVariables_ == (asInvoke ? 0 : 1))
                    return true;
            }
            pumpMessages();
            Sleep(10);
        }
        return false;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        handlerInvokes_ = handlerVariables_ = records_ = 0;
    }

private:
    std::mutex mutex_;
    int handlerInvokes_ = 0;
    int handlerVariables_ = 0;
    int records_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::printf(
            "usage: events_bench.exe [EVENTS]\n"
            "Raises EVENTS form-resize events (handler call and record call) on one form of an\n"
            "application started in this process, through the call variable and through the\n"
            "event callback, and prints events per second for each.\n");
        return 0;
    }
    const int events = argc > 1 ? std::atoi(argv[1]) : 20000;
    if (events <= 0) {
        std::fprintf(stderr, "events_bench: EVENTS must be a positive number, not '%s'\n", argv[1]);
        return 2;
    }

    ModuleRegistry registry;
    auto application = std::make_unique<app::Application>(registry);
    if (!application->startWithSettings(GetModuleHandleW(nullptr), oneForm()) || application->forms().size() != 1) {
        std::fprintf(stderr, "events_bench: the application did not start\n");
        return 1;
    }
    forms::Form& form = *application->forms()[0];
    pumpMessages();

    struct Run {
        const char* transport;
        bool flash9Ready;
        double seconds;
    } runs[] = {{"call variable (movie not flash9Ready)", false, 0}, {"event callback invoke (flash9Ready, records asked for)", true, 0}};
    bool failed = false;
    for (Run& run : runs) {
        // A movie of the ActionScript 3 library, which asks for the records through its callback.
        form.flash9Ready = form.recordsThroughCallback = run.flash9Ready;
        run.seconds = timeEvents(form, events);
        failed = failed || run.seconds < 0;
    }

    // One more event per transport, watched: both calls must have reached the movie.
    DeliveryLog log;
    player::setTraceObserver(application->kit(), &DeliveryLog::observe, &log);
    for (const Run& run : runs) {
        log.clear();
        form.flash9Ready = form.recordsThroughCallback = run.flash9Ready;
        if (!raiseResize(form) || !log.sawOneEvent(run.flash9Ready)) {
            std::fprintf(stderr, "events_bench: an event by %s did not reach the movie as expected\n", run.transport);
            failed = true;
        }
    }
    player::setTraceObserver(application->kit(), nullptr, nullptr);
    application->shutdown();
    if (failed) {
        std::fprintf(stderr, "events_bench: deliveries failed; no rate to report\n");
        return 1;
    }

    std::printf("%d events per transport (one event = handler call + record call)\n", events);
    for (const Run& run : runs)
        std::printf("  %-40s %10.0f events/s  %8.2f us/event\n", run.transport, events / run.seconds,
                    run.seconds * 1e6 / events);
    return 0;
}
