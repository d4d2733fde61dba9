// The hidden menus' tables against the window and the command line: every
// item stands in the window's menu, where its table puts it, and under a
// name of the command line.
#include <gtest/gtest.h>

#include <QMenu>
#include <set>
#include <variant>

#include "GuiTestSupport.h"
#include "cli/EngineerCommands.h"
#include "cli/ExitCodes.h"
#include "flows/HiddenMenu.h"

namespace {

struct TableCase {
    const char* menu;  // the window's menu
    nv7cli::EngineerMenu commandLine;
    const nv7::HiddenMenu& (*table)();
};

void PrintTo(const TableCase& c, std::ostream* os) {
    *os << c.menu;
}

// The command line's name of an item: its own, or that of the item whose
// step it shares.
const char* commandOf(const nv7::HiddenMenu& table, const nv7::MenuItem& item) {
    if (item.command)
        return item.command;
    for (const nv7::MenuItem& other : table.items) {
        if (other.command && other.step == item.step)
            return other.command;
    }
    return nullptr;
}

class HiddenMenuTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(HiddenMenuTable, EveryItemHasAMenuEntryAndACommandLineName) {
    const TableCase& c = GetParam();
    const nv7::HiddenMenu& table = c.table();
    nv7test::TestWindow test;
    const auto* menu = test.form->findChild<QMenu*>(QLatin1String(c.menu));
    ASSERT_NE(menu, nullptr);
    std::set<std::string> objectNames, commands;
    for (const nv7::MenuItem& item : table.items) {
        SCOPED_TRACE(item.objectName);
        EXPECT_TRUE(objectNames.insert(item.objectName).second);
        const auto* action = menu->findChild<QAction*>(QLatin1String(item.objectName));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(item.caption));
        EXPECT_EQ(action->parent()->objectName(),
                  QLatin1String(item.submenu ? item.submenu : c.menu));

        const char* command = commandOf(table, item);
        ASSERT_NE(command, nullptr);
        if (item.command) {
            EXPECT_TRUE(commands.insert(item.command).second);
        }
        const auto parsed =
            nv7cli::parseMenuArguments(c.commandLine, {"--port", "COM1", QLatin1String(command)});
        // The command line knows an item that sends nothing, and refuses to run it.
        if (nv7::SendsNothing(item)) {
            const int* status = std::get_if<int>(&parsed);
            ASSERT_NE(status, nullptr);
            EXPECT_EQ(*status, nv7cli::kExitUsageError);
            continue;
        }
        const auto* request = std::get_if<nv7cli::MenuRequest>(&parsed);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(table.ItemForCommand(request->commands.value(0))->step, item.step);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Menus, HiddenMenuTable,
    ::testing::Values(TableCase{"MnConfig", nv7cli::EngineerMenu::Maint, nv7::SettingsMenuItems},
                      TableCase{"MnCmd", nv7cli::EngineerMenu::Boot, nv7::EngineeringMenuItems}),
    [](const auto& info) { return std::string(info.param.menu); });

}  // namespace
