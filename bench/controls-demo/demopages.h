// The pages of the controls demo: each family of controls registers a page
// builder from its own file, and the demo shows them as tabs in name order.
#pragma once

#include <functional>
#include <map>
#include <string>

class QWidget;

namespace qvdemo {

using TPageBuilder = std::function<QWidget*(QWidget* parent)>;

inline std::map<std::string, TPageBuilder>& DemoPages() {
    static std::map<std::string, TPageBuilder> pages;
    return pages;
}

// Registers a page at static initialisation: `static TDemoPage page("Menus", Build);`
struct TDemoPage {
    TDemoPage(const std::string& name, TPageBuilder build) { DemoPages()[name] = std::move(build); }
};

} // namespace qvdemo
