// The FLTK form's background work ends in its follow-up on the UI thread even when the queue of
// Fl::awake handlers is full as the work ends, and a second work can follow it. Exit code 0 when
// both follow-ups ran, 1 when the window closed without them, 77 without a display.
#include <FL/Fl.H>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "platform/files/files.h"
#include "platform/ui/ui.h"
#include "window/layout.h"
#include "window/texts.h"

namespace {

class NoEvents final : public platform::FormEvents {
  public:
    void onClick(std::size_t) override {}
    void onActivated() override {}
};

void nothing(void*) {}

}  // namespace

int main() {
    if (std::getenv("DISPLAY") == nullptr) {
        return 77;
    }
    auto application =
        platform::createApplication(window::desktopWords(platform::systemFileSystem()));
    NoEvents events;
    auto form = application->createMainForm(window::kMainForm, events);

    // Nothing drains the queue before the loop runs.
    int queued = 0;
    while (Fl::awake(nothing, nullptr) == 0) {
        ++queued;
    }
    std::promise<void> workEnded;
    int followUps = 0;
    form->runInBackground([&workEnded] { workEnded.set_value(); },
                          [&] {
                              ++followUps;
                              form->runInBackground([] {},
                                                    [&] {
                                                        ++followUps;
                                                        form->close();
                                                    });
                          });
    workEnded.get_future().wait();
    // The work's thread says that it ended while the queue is still full.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Fl::add_timeout(
        10, [](void* shown) { static_cast<platform::Form*>(shown)->close(); }, form.get());
    application->run();
    if (followUps != 2) {
        std::fprintf(stderr, "%d of 2 follow-ups ran, with %d handlers queued before the work\n",
                     followUps, queued);
        return 1;
    }
    return 0;
}
