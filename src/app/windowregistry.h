// The station's windows: each created once at start, owned by the main window, shown on demand.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>

// One slot per window; a window not built yet leaves its slot empty and opens nothing.
enum class StationWindow {
    Progress,
    ObjectAdd,
    ObjectConfig,
    Modem,
    SendDataConfig,
    SystemLog,
    SystemLogGroups,
    SystemLogObjects,
    ObjectReport,
    ObjectReportTbl,
    DataEditor,
    Options,
    About,
    SunCalc,
    ServisBD,
    Count
};

class WindowRegistry {
public:
    explicit WindowRegistry(QWidget* owner) : owner_(owner) {}

    // Parents the window to the owner (it stays a window of its own) so that Qt destroys it
    // with the owner, and files it under its slot.
    template <class T>
    T* Register(StationWindow slot, T* window) {
        window->setParent(owner_, window->windowFlags() | Qt::Window);
        windows_[size_t(slot)] = window;
        return window;
    }
    QWidget* Get(StationWindow slot) const { return windows_[size_t(slot)]; }
    template <class T>
    T* Get(StationWindow slot) const {
        return dynamic_cast<T*>(windows_[size_t(slot)].data());
    }

private:
    QWidget* owner_;
    std::array<QPointer<QWidget>, size_t(StationWindow::Count)> windows_;
};
