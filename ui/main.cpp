// The process entry: the application, the one window, the event loop.
#include <exception>
#include <memory>

#include "Application.h"
#include "Fonts.h"
#include "MireloVersion.h"
#include "Unit1.h"

int main(int argc, char** argv) {
    // The command line is not used; Qt still gets it for its own options.
    TApplication application(argc, argv);
    try {
        TApplication::setApplicationName(QStringLiteral("mirelo-log-editor"));
        // No display name: Qt would append it to the window's caption on X11.
        TApplication::setApplicationVersion(QString::fromUtf8(kMireloVersion));
        InstallFontSubstitutions();
        application.LoadJapaneseTranslations();
        auto form = std::make_unique<TForm1>();
        Form1 = form.get();
        Form1->show();
        TApplication::exec();
        Form1 = nullptr;
    } catch (...) {
        TApplication::ShowError(UserMessage(std::current_exception()));
    }
    return 0;
}
