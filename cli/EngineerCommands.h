#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <variant>

#include "cli/CommandOptions.h"
#include "flows/HiddenMenu.h"
#include "link/FlashWrConfig.h"
#include "link/FlashWrRx1.h"

namespace nv7cli {

// The hidden settings menu (maint) and the hidden engineering menu (boot).
enum class EngineerMenu { Maint, Boot };

// A maint or boot command line, checked. bootSpeed: the new bit rate of
// the items that send one.
struct MenuRequest : CommonValues {
    QStringList commands;  // known names of the menu, in the order given
    // boot: the port speed unless the first command opens it
    std::int32_t speed = nv7::TFlashWrConfig{}.BaudRate;
    bool scanMode = false;  // maint fact-init
};

// Parses the arguments after "maint" or "boot". Help and usage errors are
// printed here; their exit status comes back instead of a request.
std::variant<MenuRequest, int> parseMenuArguments(EngineerMenu which, const QStringList& arguments);

// Runs the request's items with the menus' handlers on the controller (its
// CPU type already set), after opening the port as the menu would find it.
// kExitOk when every item's step returns OK; kExitFailed at the first NG.
int runMenuItems(EngineerMenu which, const MenuRequest& request, nv7::TFlashWrRXCont& cont);
// The same for the items of any table. Unless the first item opens the port
// itself, a boot program's menu opens it at the request's speed, any other
// with the table's first item that opens it.
int runTableItems(const nv7::HiddenMenu& table, const MenuRequest& request,
                  nv7::TFlashWrRXCont& cont);

// Why a boot-mode command ended NG, from what came back: the error code and
// its text as the engineering menu gives them, or that the R/W is not in
// boot mode when nothing, or nothing of the boot program, came.
QString bootFailureReason(const nv7::TFlashWrRXCont& cont);

}  // namespace nv7cli
