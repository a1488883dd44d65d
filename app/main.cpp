#include "platform/files.h"
#include "platform/ui.h"
#include "window/form.h"

int main() {
    auto application = platform::createApplication();
    TForm1 Form1(*application, platform::systemFileSystem());
    application->run();
    return 0;
}
