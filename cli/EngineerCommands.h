#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <variant>

#include "flows/HiddenMenu.h"
#include "link/FlashWrConfig.h"
#include "link/FlashWrRx1.h"

namespace nv7cli {

// The hidden settings menu (maint) and the hidden engineering menu (boot).
enum class EngineerMenu { Maint, Boot };

// A maint or boot command line, checked.
struct MenuRequest {
    int port = 0;
    QStringList commands;  // known names of the menu, in the order given
    // boot: the port speed unless the first command opens it
    std::int32_t speed = nv7::TFlashWrConfig{}.BaudRate;
    // boot: the new bit rate of select-bit-rate
    std::int32_t bootSpeed = nv7::TFlashWrConfig{}.BPSspeed;
    int cpuType = nv7::TFlashWrConfig{}.fCPUType;
    bool scanMode = false;  // maint fact-init
    bool debug = false;
    QString log;
    QString capture;
};

// Parses the arguments after "maint" or "boot". Help and usage errors are
// printed here; their exit status comes back instead of a request.
std::variant<MenuRequest, int> parseMenuArguments(EngineerMenu which, const QStringList& arguments);

// Runs the request's items with the menus' handlers on the controller (its
// CPU type already set), after opening the port as the menu would find it.
// kExitOk when every item's step returns OK; kExitFailed at the first NG.
int runMenuItems(EngineerMenu which, const MenuRequest& request, nv7::TFlashWrRXCont& cont);
// The same for the items of any table; boot: the port is opened as the
// engineering menu finds it, else with the item "Open1".
int runTableItems(const nv7::HiddenMenu& table, bool boot, const MenuRequest& request,
                  nv7::TFlashWrRXCont& cont);

// Why a boot-mode command ended NG, from what came back: the error code and
// its text as the engineering menu gives them, or that the R/W is not in
// boot mode when nothing, or nothing of the boot program, came.
QString bootFailureReason(const nv7::TFlashWrRXCont& cont);

}  // namespace nv7cli
