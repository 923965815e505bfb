// Logs named on Windows (code page 932 bytes, not UTF-8) through the real
// window under X: dropped by an XDND source of the test's own (its own X
// connection, on a thread, answering Qt's request for the data with the
// path's raw bytes as a file manager that kept them would), and chosen and
// saved in the real file dialog with xdotool's clicks and keys.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileNames.h"
#include "tests/support/Sjis.h"
#include "tests/ui/WindowFixture.h"
#include "tests/ui/x11/XSession.h"

namespace {

// Held as UTF-8 with CRLF line ends; SetUp writes it to disk through Sjis, and Loaded compares the
// pane with it after taking the CRs out, since the pane's text has bare line feeds.
constexpr const char* kLogText = "太郎の発言:(12:34:56)\r\n こんにちは\r\n";

// Drags a text/uri-list onto an X window and drops it there, as version 5
// of the XDND protocol has a source do it. Returns what went wrong, or
// nothing once the target said it finished.
class TXdndSource {
public:
    // The target is a top-level X window and the point is in root coordinates. The list goes out
    // byte for byte, so it need not be valid UTF-8.
    TXdndSource(xcb_window_t target, int rootX, int rootY, std::string uriList)
        : target_(target), x_(rootX), y_(rootY), list_(std::move(uriList)) {}

    // Blocks until the drag ends or times out, so it belongs on a thread other than the GUI's: the
    // window under test can answer only while its own event loop runs.
    std::string Run() {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) return "no X connection";
        const std::string problem = Drag();
        xcb_disconnect(c_);
        return problem;
    }

    // Tells whether the target fetched the list. Run alone cannot show this, because it reports
    // success on the finished message whether or not the data was asked for.
    bool DataAsked() const { return dataAsked_; }

private:
    // A round trip to the server, which creates the atom if it is new (the 0 means "not only if it
    // exists"). The reply belongs to the caller and must be freed; a null reply becomes
    // XCB_ATOM_NONE.
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    // Slot 0 carries the source window in each message sent here, so d1 to d4 fill slots 1 to 4.
    // With no event mask the server delivers to the client that created the target window. The
    // flush is needed because xcb only queues requests.
    void Send(xcb_atom_t type, std::uint32_t d1, std::uint32_t d2, std::uint32_t d3, std::uint32_t d4) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = target_;
        message.type = type;
        message.data.data32[0] = source_;
        message.data.data32[1] = d1;
        message.data.data32[2] = d2;
        message.data.data32[3] = d3;
        message.data.data32[4] = d4;
        xcb_send_event(c_, 0, target_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(c_);
    }

    void Answer(const xcb_selection_request_event_t& request) {
        // A requestor that names no property is an old-style client; the convention is then to
        // store the data under the target's own name.
        xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
        if (request.target == uriList_) {
            dataAsked_ = true;
            // Format 8 passes the bytes unchanged. The property must be written before the notify
            // below, because the requestor reads it as soon as the notify arrives.
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, uriList_, 8,
                                static_cast<std::uint32_t>(list_.size()), list_.data());
        } else {
            // In the notify, a property of none means the request is refused; this source offers
            // the URI list and no other form.
            property = XCB_ATOM_NONE;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(c_);
    }

    std::string Drag() {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        source_ = xcb_generate_id(c_);
        // A 1x1 input-only window that is never mapped: it serves to own the selection and to be
        // the sender named in each message.
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, source_, screen->root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t enter = Atom("XdndEnter"), position = Atom("XdndPosition"), status = Atom("XdndStatus"),
                         drop = Atom("XdndDrop"), finished = Atom("XdndFinished"), leave = Atom("XdndLeave"),
                         copy = Atom("XdndActionCopy"), selection = Atom("XdndSelection");
        uriList_ = Atom("text/uri-list");
        // Ownership comes before the first message, so that the target finds an owner whenever it
        // asks for the data.
        xcb_set_selection_owner(c_, source_, selection, XCB_CURRENT_TIME);
        // The top byte holds the protocol version, so 5 gives 0x05000000. Bit 0 stays clear, which
        // says that the three slots after it hold all the offered types; here one is used.
        Send(enter, 5u << 24, uriList_, XCB_ATOM_NONE, XCB_ATOM_NONE);
        // x goes in the high 16 bits and y in the low: (300, 200) becomes 300 * 65536 + 200 =
        // 19661000. A negative y would overwrite the x half.
        Send(position, 0, static_cast<std::uint32_t>((x_ << 16) | y_), XCB_CURRENT_TIME, copy);
        // Shorter than the 30 seconds the test waits, so a silent window ends with one of the
        // messages below and the thread can be joined without a long wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool dropped = false;
        pollfd wait{xcb_get_file_descriptor(c_), POLLIN, 0};
        while (std::chrono::steady_clock::now() < end) {
            xcb_generic_event_t* event = xcb_poll_for_event(c_);
            if (event == nullptr) {
                if (xcb_connection_has_error(c_)) return "the X connection broke";
                // Reached only when xcb's own queue is empty, since events already read into it no
                // longer make the descriptor readable. The 50 ms limit lets the loop look at the
                // deadline and the connection again.
                poll(&wait, 1, 50);
                continue;
            }
            // The top bit marks events that another client sent, as the XDND answers are: a client
            // message arrives as 161, which is 33 + 128, and must be compared as 33.
            const std::uint8_t type = event->response_type & 0x7f;
            std::string problem;
            bool done = false;
            if (type == XCB_SELECTION_REQUEST) {
                Answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
            } else if (type == XCB_CLIENT_MESSAGE) {
                const auto& message = *reinterpret_cast<xcb_client_message_event_t*>(event);
                // The target may send more than one status; once the drop is out, later ones are
                // ignored so that it is not sent twice.
                if (message.type == status && !dropped) {
                    if (message.data.data32[1] & 1u) {
                        Send(drop, 0, XCB_CURRENT_TIME, 0, 0);
                        dropped = true;
                    } else {
                        Send(leave, 0, 0, 0, 0);
                        problem = "the window refused the drag";
                        done = true;
                    }
                } else if (message.type == finished) {
                    done = true;
                }
            }
            // xcb hands over ownership of each event. It is freed only here, after the last use of
            // the references into it.
            std::free(event);
            if (done) return problem;
        }
        return dropped ? "the window never finished the drop" : "the window never answered the drag";
    }

    xcb_window_t target_;
    int x_;
    int y_;
    std::string list_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t source_ = 0;
    xcb_atom_t uriList_ = XCB_ATOM_NONE;
    std::atomic<bool> dataAsked_{false};
};

// The folder's names as ls gives them, as bytes.
std::set<std::string> NamesIn(const QString& folder) {
    std::set<std::string> names;
    // Both directions stay in bytes: a name that is not UTF-8 comes back exactly as the disk has
    // it, where a QString could not be relied on to hold it.
    for (const auto& entry : std::filesystem::directory_iterator(QFile::encodeName(folder).toStdString()))
        names.insert(entry.path().filename().native());
    return names;
}

// Screen coordinates, as both xdotool and the XDND position message need them.
QPoint Centre(const QWidget& widget) { return widget.mapToGlobal(widget.rect().center()); }

// The last argument is the left button. Repeats come 80 ms apart, so clicks = 2 makes a double
// click.
bool ClickAt(const QPoint& at, int clicks = 1) {
    return XDoTool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "--repeat",
                    std::to_string(clicks), "--delay", "80", "1"});
}

class Cp932NamesX : public FileWindowTest {
protected:
    void SetUp() override {
        FileWindowTest::SetUp();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        folder_ = QFile::encodeName(dir.path()).toStdString();
        // The folder's bytes and the code page 932 name are joined as plain bytes, and fopen takes
        // them as they are; a QFile would encode the name its own way.
        logBytes_ = folder_ + "/" + Sjis("ログ 2024年") + ".txt";
        std::FILE* file = std::fopen(logBytes_.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string bytes = Sjis(kLogText);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        ASSERT_EQ(std::fclose(file), 0);
    }

    bool Loaded() const { return form->Memo1->toPlainText() == QString::fromUtf8(kLogText).remove(u'\r'); }

    // Runs `act` on a thread of its own once the next file dialog is up and
    // laid out, after `look` has read it; the GUI thread keeps running the
    // dialog meanwhile.
    void WhenTheDialogShows(std::function<void(QFileDialog&)> look, std::function<void()> act) {
        poll_.setInterval(20);
        // Drops the connection of an earlier call; otherwise its lambda would fire too, with the
        // old look and act.
        QObject::disconnect(&poll_, nullptr, nullptr, nullptr);
        // Assigning to a thread that is still joinable ends the program, so the earlier one is
        // joined first.
        if (actor_.joinable()) actor_.join();
        QObject::connect(&poll_, &QTimer::timeout, [this, look, act] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Being visible is not enough: xdotool's keys go to the window that has the focus.
            if (dialog == nullptr || !dialog->isVisible() || !dialog->isActiveWindow()) return;
            poll_.stop();
            // look runs on the GUI thread and may touch the dialog's widgets; act starts only
            // after it returns, so it can use what look stored.
            look(*dialog);
            actor_ = std::thread(act);
        });
        poll_.start();
    }

    void TearDown() override {
        // The poll stops first so that no new actor can start, then the running one is joined, and
        // only then is a dialog left open by a failed test closed.
        poll_.stop();
        if (actor_.joinable()) actor_.join();
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        // Qt cannot see these names, so cannot remove them with the folder.
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
        FileWindowTest::TearDown();
    }

    std::string folder_;
    std::string logBytes_;
    QTimer poll_;
    // Must be joined before it is reassigned or destroyed; WhenTheDialogShows and TearDown both
    // see to it.
    std::thread actor_;
};

// The path's bytes as they are (a source that kept them) and percent-encoded
// (as file managers write a URI).
TEST_F(Cp932NamesX, ADropOfTheLogsBytesLoadsIt) {
    // Slashes are kept and the other special bytes escaped. A trail byte that is an ASCII letter
    // stays bare: ログ is 83 8D 83 4F and becomes %83%8D%83O.
    const std::string encoded = QByteArray::fromStdString(logBytes_).toPercentEncoding("/").toStdString();
    for (const std::string& list : {"file://" + logBytes_ + "\r\n", "file://" + encoded + "\r\n"}) {
        SCOPED_TRACE(list);
        form->Memo1->clear();
        errors.clear();
        const QPoint at = Centre(*form->Memo1);
        TXdndSource source(static_cast<xcb_window_t>(form->window()->winId()), at.x(), at.y(), list);
        std::string problem;
        std::atomic<bool> over{false};
        std::thread dragger([&] {
            // problem is written before over is set and read only after the join, so the two
            // threads never use it at once.
            problem = source.Run();
            over = true;
        });
        // This wait runs the event loop that answers the drag; a plain join here would leave the
        // source without replies until it timed out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return over.load() && Loaded(); }, 30000));
        dragger.join();
        EXPECT_EQ(problem, "");
        EXPECT_TRUE(source.DataAsked());
        EXPECT_TRUE(errors.empty()) << errors.front().Text.toStdString();
        EXPECT_TRUE(Loaded()) << form->Memo1->toPlainText().toStdString();
    }
}

TEST_F(Cp932NamesX, TheDialogListsTheLogReadableAndTheSaveKeepsItsBytes) {
    // Takes away the chooser the fixture installed, so that the real dialog comes up.
    form->OpenDialog1.SetChooser({});
    form->OpenDialog1.Remember(dir.filePath(QStringLiteral("none.txt")));
    QStringList listed;
    bool listedBeforeAct = false;
    WhenTheDialogShows(
        [&](QFileDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("bytesNames"));
            listedBeforeAct = list != nullptr && list->isVisible();
            if (list == nullptr) return;
            for (int row = 0; row < list->count(); ++row) listed << list->item(row)->text();
            if (list->count() > 0) {
                // visualItemRect is in the viewport's coordinates, not those of the list with its
                // frame.
                const QPoint at = list->viewport()->mapToGlobal(list->visualItemRect(list->item(0)).center());
                poll_.setProperty("at", at);
            }
        },
        [this] { ClickAt(poll_.property("at").toPoint(), 2); });
    ASSERT_TRUE(ClickAt(Centre(*form->Button1)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Loaded(); }, 30000));
    if (actor_.joinable()) actor_.join();
    EXPECT_TRUE(listedBeforeAct);
    EXPECT_EQ(listed, QStringList{QStringLiteral("ログ 2024年.txt")});
    ASSERT_TRUE(errors.empty()) << errors.front().Text.toStdString();
    ASSERT_TRUE(Loaded());

    // Converted, then saved under the name the dialog suggests, with Enter.
    Click(form->Button3);
    QString suggested;
    WhenTheDialogShows(
        [&](QFileDialog& dialog) {
            if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) suggested = edit->text();
        },
        [] {
            XDoTool({"key", "Return"});
        });
    ASSERT_TRUE(ClickAt(Centre(*form->Button2)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->SaveNotice->text().isEmpty(); }, 30000));
    if (actor_.joinable()) actor_.join();
    EXPECT_EQ(suggested, QStringLiteral("ログ 2024年_変換.txt"));
    // Compared as bytes: an output name written in UTF-8 would be a different entry and fail here.
    EXPECT_EQ(NamesIn(dir.path()),
              (std::set<std::string>{Sjis("ログ 2024年") + ".txt", Sjis("ログ 2024年_変換") + ".txt"}));
    EXPECT_EQ(form->SaveNotice->text(), QStringLiteral("「ログ 2024年_変換.txt」に保存しました"));
}

// The program itself, given the log's bytes as its FILE argument (as a file
// manager's "Open with" passes them): it loads the log, and Convert and Save
// with their keys write the output beside it under the log's own bytes.
TEST_F(Cp932NamesX, TheProgramOpensItsFileArgumentByItsBytes) {
    std::string program = MIRELO_LOG_EDITOR;
    std::vector<char*> argv{program.data(), logBytes_.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    const std::string pidText = std::to_string(pid);
    const auto wait = [](const std::function<bool()>& done) {
        // Up to 200 tries 100 ms apart, so at least 20 seconds before giving up. qWait keeps this
        // process's own window answering meanwhile.
        for (int i = 0; i < 200; ++i) {
            if (done()) return true;
            QTest::qWait(100);
        }
        return false;
    };
    // Searching by process id keeps the program's window apart from the fixture's, which is open
    // too.
    const bool shown = wait([&] { return XDoTool({"search", "--onlyvisible", "--pid", pidText}); });
    EXPECT_TRUE(shown);
    if (shown) {
        QTest::qWait(1000);  // the log loads once the window is up
        // The keys below carry no window of their own and go to whichever has the focus, so the
        // program's window must be active first.
        XDoTool({"search", "--onlyvisible", "--pid", pidText, "windowactivate", "--sync"});
        XDoTool({"key", "ctrl+Return"});
        QTest::qWait(500);
        XDoTool({"key", "ctrl+s"});
        // The save dialog, with the suggested name in its name box.
        EXPECT_TRUE(wait([&] { return XDoTool({"search", "--onlyvisible", "--pid", pidText, "--name", "^保存$"}); }));
        QTest::qWait(300);
        XDoTool({"key", "Return"});
        EXPECT_TRUE(wait([&] { return NamesIn(dir.path()).size() == 2; }));
    }
    // Done whether or not the window appeared; waitpid then makes sure the program is gone before
    // its files are read and removed.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(NamesIn(dir.path()),
              (std::set<std::string>{Sjis("ログ 2024年") + ".txt", Sjis("ログ 2024年_変換") + ".txt"}));
    std::FILE* saved = std::fopen((folder_ + "/" + Sjis("ログ 2024年_変換") + ".txt").c_str(), "rb");
    ASSERT_NE(saved, nullptr);
    char start[4] = {};
    EXPECT_EQ(std::fread(start, 1, 4, saved), 4u);
    std::fclose(saved);
    // Two characters of two bytes each in code page 932, hence four bytes; UTF-8 output would
    // start with E5 A4 AA instead.
    EXPECT_EQ(std::string(start, 4), Sjis("太郎"));
}

}  // namespace
