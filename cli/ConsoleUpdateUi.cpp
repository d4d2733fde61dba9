#include "cli/ConsoleUpdateUi.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <cstdio>
#include <string>

#include "cli/ConsoleServices.h"
#include "cli/EventStream.h"
#include "flows/UnitRecord.h"

namespace nv7cli {

ConsoleUpdateUi::ConsoleUpdateUi(ConsoleOperator& console, nv7::MessagePump& pump, bool assumeYes,
                                 LineReader reader)
    : console_(console), pump_(pump), assumeYes_(assumeYes), reader_(std::move(reader)) {}

void BreakablePump::processMessages() {
    inner_.processMessages();
    throwIfBrokenOff();
}

void BreakablePump::waitForMessages(std::uint32_t ms) {
    inner_.waitForMessages(ms);
    throwIfBrokenOff();
}

void BreakablePump::breakOff() {
    asked_ = true;
    inner_.wake();
}

void BreakablePump::throwIfBrokenOff() {
    if (!asked_)
        return;
    asked_ = false;
    throw nv7::UpdateBrokenOff();
}

void breakOffUpdate(BreakablePump& pump) {
    printError(QCoreApplication::translate("ConsoleUpdateUi",
                                           "nv7update-cli: interrupted: the update is broken off"));
    pump.breakOff();
}

void ConsoleUpdateUi::OpenResultWindow() {
    status_.clear();
    note_.clear();
}

// A label that a window would repaint shows here once per change.
void ConsoleUpdateUi::ShowChanged(QString& shown, const QString& text) {
    if (text == shown)
        return;
    shown = text;
    console_.printStep(text);
}

void ConsoleUpdateUi::ShowVerdict(bool ok) {
    if (EventStream::On()) {
        EventStream::Emit(
            QStringLiteral("verdict"),
            {{QStringLiteral("verdict"), ok ? QStringLiteral("OK") : QStringLiteral("NG")}});
        return;
    }
    console_.printLine(ok ? QStringLiteral("OK") : QStringLiteral("NG"));
}

void ConsoleUpdateUi::ShowResultAdvice(nv7::FailureClass failClass, const QStringList& lines) {
    EventStream::Emit(QStringLiteral("advice"),
                      {{QStringLiteral("failure_class"), nv7::FailureClassName(failClass)},
                       {QStringLiteral("lines"), QJsonArray::fromStringList(lines)}});
}

// The prompt of the window's power-cycle dialog, in the same words.
void ConsoleUpdateUi::AskPowerCycle() {
    if (EventStream::On()) {
        // One event for the supervisor's button; a line on standard input
        // answers it, as Enter does on a terminal.
        EventStream::Emit(
            QStringLiteral("prompt"),
            {{QStringLiteral("kind"), QStringLiteral("power_cycle")},
             {QStringLiteral("text"),
              QCoreApplication::translate("nv7::TPopformDlg", "R/Wの電源を入れ直してください。")},
             {QStringLiteral("assumed"), assumeYes_}});
        if (assumeYes_)
            return;
        const std::optional<QString> answer = reader_();
        pump_.processMessages();
        if (!answer) {
            printError(QStringLiteral(
                "nv7update-cli: standard input ended at the power-cycle prompt; the update stops"));
            throw PowerCycleUnanswered();
        }
        EventStream::Emit(QStringLiteral("prompt_done"));
        return;
    }
    console_.printStep(QCoreApplication::translate("nv7::TPopformDlg", "電源再投入"));
    console_.printLine(
        QCoreApplication::translate("nv7::TPopformDlg", "R/Wの電源を入れ直してください。"));
    console_.printLine(
        QCoreApplication::translate("nv7::TPopformDlg", "電源再投入後OKを押してください。"));
    // The prompt's own text asks for OK; with --yes nobody presses it, and
    // the sequence goes on to reopen the port a few seconds later.
    if (assumeYes_) {
        console_.printLine(QCoreApplication::translate(
            "ConsoleUpdateUi",
            "--yes: not waiting for OK; the update goes on at once, whether or not the R/W "
            "has been switched off and on"));
        return;
    }
    console_.printLine(QStringLiteral("[Enter: OK]"));
    const std::optional<QString> answer = reader_();
    // An interrupt also ends the read; it is no end of input.
    pump_.processMessages();
    if (!answer) {
        printError(QStringLiteral(
            "nv7update-cli: standard input ended at the power-cycle prompt; the update stops "
            "(use --yes to go on without asking)"));
        throw PowerCycleUnanswered();
    }
}

std::optional<QString> readStandardInputLine() {
    std::string line;
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
    }
    if (!any)
        return std::nullopt;
    return QString::fromStdString(line);
}

}  // namespace nv7cli
