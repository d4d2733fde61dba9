#pragma once

#include <QString>
#include <vector>

#include "flows/UpdateUi.h"
#include "link/FlashWrRx1.h"

namespace nv7 {

class MenuSession;

// What the command line needs to know of an item beyond its name.
enum MenuItemTrait : unsigned {
    kOpensPort = 1u << 0,       // opens the port itself: nothing opens it before
    kTakesBootSpeed = 1u << 1,  // sends the new bit rate (--boot-speed)
    kTakesScanMode = 1u << 2,   // initialises with the scan-mode byte (--scan-mode)
};

// One item of a hidden menu: where the window shows it, what the command line
// calls it, and the step both run. The step logs its lines and returns the
// item's result, OK or NG; the command line's exit status comes from that
// result, never from the lines.
struct MenuItem {
    const char* objectName;
    const char* caption;
    const char* submenu;  // object name of the submenu it sits in; null: the menu itself
    bool separatorBefore;
    // Null for the second item of a step that the command line already
    // names under the first.
    const char* command;
    const char* summary;  // the command line's help line
    const char* detail;   // what 'COMMAND --help' adds
    bool (*step)(MenuSession&);
    unsigned traits = 0;  // MenuItemTrait bits

    bool Has(MenuItemTrait trait) const { return (traits & trait) != 0; }
};

struct Submenu {
    const char* objectName;
    const char* caption;
};

// The items of one hidden menu, in the window's order.
struct HiddenMenu {
    const char* command;  // the command line's name for the menu
    std::vector<Submenu> submenus;
    std::vector<MenuItem> items;
    // The commands pump messages while they wait; where two would share one
    // receive buffer, an item that comes meanwhile is ignored.
    bool oneAtATime;
    // Its items are commands of the R/W's boot program: the port runs at the
    // speed the boot program runs at now, and the lines are written for the
    // debug display.
    bool bootProgram = false;

    const MenuItem* ItemNamed(const QString& objectName) const;
    const MenuItem* ItemForCommand(const QString& command) const;
    // The items the command line names, that have the trait, in the menu's order.
    std::vector<const MenuItem*> CommandsWith(MenuItemTrait trait) const;
};

// The settings menu's R/W maintenance commands and the engineering menu's
// boot-mode commands.
const HiddenMenu& SettingsMenuItems();
const HiddenMenu& EngineeringMenuItems();

// True for an item that has never done anything: it sends nothing to the
// R/W and writes no line. The window keeps it as it is; the command line
// refuses it, since a run of it would report an OK that tells nothing.
bool SendsNothing(const MenuItem& item);

// The window's settings that steer some steps.
struct MenuSettings {
    bool scanMode = false;  // fInitScanMode: the factory restore's initialisation
    bool userBoot = true;   // the user-boot mode flag: the memory read's request
};

// Runs the items of one hidden menu on one controller and log.
class MenuSession {
  public:
    MenuSession(const HiddenMenu& menu, TFlashWrRXCont& cont, LogWriter& log)
        : menu_(menu), cont_(cont), log_(log) {}

    // The item's result; false also for an item ignored because another runs.
    bool Run(const MenuItem& item);
    // The item with this object name, as a click on it would.
    bool Run(const QString& objectName);

    TFlashWrRXCont& cont() { return cont_; }
    LogWriter& log() { return log_; }
    MenuSettings settings;

  private:
    const HiddenMenu& menu_;
    TFlashWrRXCont& cont_;
    LogWriter& log_;
    bool busy_ = false;
};

}  // namespace nv7
