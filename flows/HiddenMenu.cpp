/*
 * Looks up the items of a hidden menu by object name, command name or trait, and runs an item's
 * step on a session. A click and a command end in the same step call, whose result goes back
 * unchanged. The busy flag, held for the length of the step, lets a menu that runs one item at a
 * time turn a second one away.
 */
#include "flows/HiddenMenu.h"

namespace nv7 {

namespace {

// Clears the busy flag however the step ends.
class BusyScope {
  public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    bool& busy_;
};

}  // namespace

const MenuItem* HiddenMenu::ItemNamed(const QString& objectName) const {
    for (const MenuItem& item : items) {
        if (objectName == QLatin1String(item.objectName))
            return &item;
    }
    return nullptr;
}

const MenuItem* HiddenMenu::ItemForCommand(const QString& name) const {
    for (const MenuItem& item : items) {
        if (item.command && name == QLatin1String(item.command))
            return &item;
    }
    return nullptr;
}

std::vector<const MenuItem*> HiddenMenu::CommandsWith(MenuItemTrait trait) const {
    std::vector<const MenuItem*> found;
    for (const MenuItem& item : items) {
        if (item.command && item.Has(trait))
            found.push_back(&item);
    }
    return found;
}

bool MenuSession::Run(const MenuItem& item) {
    // Tested before the scope is built, so that a refused item does not clear the flag of the
    // running one.
    if (menu_.oneAtATime && busy_)
        return false;
    BusyScope scope(busy_);
    return item.step(*this);
}

bool MenuSession::Run(const QString& objectName) {
    const MenuItem* item = menu_.ItemNamed(objectName);
    return item && Run(*item);
}

}  // namespace nv7
