/*
 * Works the host from two sides: a 15 ms timer runs the rounds on the GUI thread, while a second
 * thread posts to the menus every 2 ms. They meet in `menus_`, which a round that finds no box
 * refills and the poster reads, both under `mutex_`. Destruction stops and joins the poster before
 * the members it uses go.
 */
#include "MenuWorker.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QStatusBar>
#include <chrono>
#include <iostream>

#include "HostApp.h"
#include "HostFrame.h"
#include "runtime/Event.h"
#include "tezra_protocol.h"

namespace {

using namespace std::chrono_literals;

constexpr int kStarts = 8;   // procedures started at most, each a thread and a window
constexpr int kRounds = 60;  // then the person closes the frame
constexpr auto kRound = 15ms;
constexpr auto kPostEvery = 2ms;

}  // namespace

MenuWorker::MenuWorker(HostApp& host) : user_(host) {
    if (HostFrame* frame = host.frameForTesting())
        QObject::connect(frame->statusBar(), &QStatusBar::messageChanged, frame,
                         [](const QString& text) {
                             // The status bar also signals an empty text when a message is
                             // cleared; printing it would replace the last thing said.
                             if (!text.isEmpty())
                                 std::cout << "status: " << text.toStdString() << std::endl;
                         });
    QObject::connect(&timer_, &QTimer::timeout, [this] { round(); });
    timer_.start(kRound);
    poster_ = std::thread([this] { post(); });
}

MenuWorker::~MenuWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stopping_.notify_all();
    poster_.join();
    std::cout << "started: " << started_ << std::endl;
}

void MenuWorker::post() {
    // The wait gives up the lock, so a round can refill `menus_` between posts; it returns false
    // on a timeout, true once `stop_` is set.
    std::unique_lock lock(mutex_);
    // Paced, not synchronised: events keep arriving whatever the menu does.
    while (!stopping_.wait_for(lock, kPostEvery, [this] { return stop_; }))
        for (rt::ThreadNumber menu : menus_)
            rt::postToThread(menu, rt::Event::user(tezra::kShowMenuEvent));
}

void MenuWorker::round() {
    // Counted whatever the round finds, so that a menu that never opens
    // still ends the run.
    if (rounds_ > kRounds) return;
    // Ticks 1 to 60 work; the 61st closes the frame and leaves `rounds_` at 61, so later ticks
    // return above.
    if (rounds_++ == kRounds) {
        if (HostFrame* frame = user_.frame()) frame->close();
        return;
    }
    if (QMessageBox* box = HostUser::box()) {
        if (QAbstractButton* no = box->button(QMessageBox::No))
            user_.click(no);
        else
            box->reject();
        return;
    }
    const auto menus = user_.menus();
    {
        // Done before the empty check, so that the poster drops menus that have closed.
        std::lock_guard lock(mutex_);
        menus_.clear();
        for (const auto& m : menus) menus_.push_back(m.thread);
    }
    if (menus.empty()) return;
    const rt::WindowId menu = menus.front().window;
    if (!described_ && user_.visibleRows(menu) > 1) {
        described_ = true;
        QWidget* userButton = user_.control(menu, BUTTON4);
        std::cout << "rows: " << user_.visibleRows(menu) << "\n"
                  << "user button: " << (userButton && userButton->isVisible() ? "shown" : "hidden")
                  << std::endl;
    }
    // `step_` stands still in rounds spent on a box or without a menu, so neither skips an action.
    switch (step_++ % 3) {
        case 0:
            user_.click(user_.control(menu, BUTTON7));
            break;
        case 1:
            if (started_ < kStarts &&
                user_.doubleClickRow(menu, QStringLiteral("De Archivos del Sistema")))
                ++started_;
            break;
        default:
            user_.search(menu, QStringLiteral("zzz no hay tal"));
    }
    user_.showMenus();
}
