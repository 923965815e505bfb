#include "ui/BusyWork.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <mutex>
#include <string>
#include <thread>

#include "document/BusyWords.h"
#include "platform/Utf16Text.h"
#include "ui/NativeInput.h"

namespace {

std::atomic<int> abandonedRunning{0};

bool IsInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// What a worker and the GUI thread share; the worker may outlive the
// command when it is abandoned.
struct TWork {
    std::function<void()> Work;
    std::exception_ptr Error;
    std::mutex Lock;
    QEventLoop* Loop = nullptr;  // guarded by Lock; null once nobody waits
    bool Done = false;           // guarded by Lock
};

}  // namespace

struct TBusySpan::TState : QObject {
    QPointer<QWidget> Window;
    // Mouse buttons dropped already where the window system hands them in.
    TNativeInputDrop NativeDrop;
    QFrame* Progress = nullptr;
    QLabel* What = nullptr;  // on the progress line
    QString WhatRuns;
    QTimer ProgressTimer;
    bool Abandoned = false;
    std::shared_ptr<TStopFlag> Stop;  // of the work running now
    QEventLoop* Loop = nullptr;       // the wait for the work running now

    void Abandon() {
        if (Abandoned) return;
        Abandoned = true;
        if (Stop) {
            Stop->store(true);  // the work undoes itself; the wait goes on
        } else if (Loop) {
            Loop->quit();
        }
    }

    bool IsTheWindow(QObject* object) const {
        return Window && (object == Window.data() || object == Window->windowHandle());
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Close && IsTheWindow(watched)) {
            // Closing is never refused: the command is abandoned and the
            // window goes.
            Abandon();
            return false;
        }
        if (!IsInput(type)) return false;
        // Esc abandons also where a shortcut of the window takes it (the find
        // bar's Esc): the key then comes as ShortcutOverride and never as a
        // KeyPress.
        if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            Abandon();
        event->ignore();
        return true;
    }

    void ShowProgress() {
        if (!Window || Progress == nullptr) return;
        Progress->adjustSize();
        Progress->move((Window->width() - Progress->width()) / 2, (Window->height() - Progress->height()) / 2);
        Progress->raise();
        Progress->show();
    }
};

namespace {
TBusySpan::TState* current = nullptr;
}  // namespace

TBusySpan::TBusySpan(QWidget& window, std::u16string_view what) : state_(std::make_unique<TState>()) {
    state_->Window = &window;
    auto* progress = new QFrame(&window);
    progress->setObjectName(QStringLiteral("BusyProgress"));
    progress->setFrameShape(QFrame::Panel);
    progress->setFrameShadow(QFrame::Raised);
    progress->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(progress);
    state_->WhatRuns = QStringOf(what);
    state_->What = new QLabel(QStringOf(ProgressLineText(what)), progress);
    row->addWidget(state_->What);
    auto* bar = new QProgressBar(progress);
    bar->setRange(0, 0);  // how long is not known: a moving bar
    bar->setFixedWidth(120);
    row->addWidget(bar);
    progress->hide();
    state_->Progress = progress;
    state_->ProgressTimer.setSingleShot(true);
    state_->ProgressTimer.setInterval(static_cast<int>(kProgressAfterMs));
    QObject::connect(&state_->ProgressTimer, &QTimer::timeout, state_.get(), [s = state_.get()] { s->ShowProgress(); });
    state_->ProgressTimer.start();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(state_.get());
    current = state_.get();
}

TBusySpan::~TBusySpan() {
    // Input that came while the GUI thread filled a pane is waiting in the
    // queue, or still on its way from the X server: it is fetched and
    // delivered now, to the filters, which discard it. Twice: Qt's reader
    // thread may still be moving what the round trip brought in.
    try {
        FetchPendingNativeInput();
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        QThread::yieldCurrentThread();
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    } catch (...) {
        // Only input is filtered here, and none reaches a handler.
    }
    current = nullptr;
    qApp->removeEventFilter(state_.get());
    QApplication::restoreOverrideCursor();
    if (state_->Window) delete state_->Progress;
}

void TBusySpan::ShowNow() {
    state_->ProgressTimer.stop();
    // Work on the GUI thread cannot be stopped: the line does not offer it.
    state_->What->setText(QStringLiteral("%1…").arg(state_->WhatRuns));
    state_->ShowProgress();
    if (state_->Window) state_->Window->repaint();
    // Sends the drawing and the cursor to the window system; input that
    // arrives meanwhile reaches the filters, which discard it.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
}

std::function<void(std::u16string)> TBusySpan::LineSetter() {
    // Posted to the span's own object: a call still queued when the span
    // goes is dropped with it.
    return [state = state_.get()](std::u16string line) {
        QMetaObject::invokeMethod(
            state,
            [state, text = QStringOf(line)] {
                state->What->setText(text);
                if (state->Progress->isVisible()) state->ShowProgress();
            },
            Qt::QueuedConnection);
    };
}

bool AbandonedWorkRunning() { return abandonedRunning.load() > 0; }

void RunOffGuiThread(std::function<void()> work, std::shared_ptr<TStopFlag> stop) {
    // A command outside any span (none today) still gets the busy cursor and
    // discards input, without a progress line.
    std::unique_ptr<QWidget> fallbackWindow;
    std::unique_ptr<TBusySpan> fallback;
    if (current == nullptr) {
        fallbackWindow = std::make_unique<QWidget>();
        fallback = std::make_unique<TBusySpan>(*fallbackWindow, std::u16string_view());
    }
    TBusySpan::TState& span = *current;
    if (span.Abandoned) throw TCommandAbandoned();

    auto shared = std::make_shared<TWork>();
    shared->Work = std::move(work);
    QEventLoop loop;
    shared->Loop = &loop;
    span.Loop = &loop;
    span.Stop = stop;
    std::thread([shared] {
        try {
            shared->Work();
        } catch (...) {
            shared->Error = std::current_exception();
        }
        // The worker lets go of the work's copies before it says so.
        shared->Work = nullptr;
        const std::lock_guard lock(shared->Lock);
        shared->Done = true;
        if (shared->Loop) {
            // Posted to the GUI thread: delivered inside exec() even when the
            // work ends before the loop has started.
            QEventLoop* waiting = shared->Loop;
            QMetaObject::invokeMethod(
                waiting, [waiting] { waiting->quit(); }, Qt::QueuedConnection);
        } else {
            --abandonedRunning;
        }
    }).detach();
    bool done = false;
    while (!done) {
        loop.exec();
        const std::lock_guard lock(shared->Lock);
        done = shared->Done;
        // Abandoned without a stop flag: the work is left to end on its own.
        if (!done && span.Abandoned && !stop) {
            shared->Loop = nullptr;
            ++abandonedRunning;
            break;
        }
    }
    span.Loop = nullptr;
    span.Stop.reset();
    {
        // The loop goes at the end of this function: the worker must not post
        // to it after that.
        const std::lock_guard lock(shared->Lock);
        shared->Loop = nullptr;
    }
    // Events already posted to the loop are dropped with it. Work with a
    // stop flag has ended: its own outcome stands.
    if (!done) throw TCommandAbandoned();
    if (shared->Error) std::rethrow_exception(shared->Error);
}
