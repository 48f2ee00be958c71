// The application's error box and the guard every Qt entry point runs its work through.
#pragma once

#include <QString>
#include <functional>
#include <type_traits>
#include <utility>

// Shows an error text in the one error box. While that box is open, further errors are
// counted into it ("ещё N") rather than stacking boxes; it never blocks the caller.
void ShowStationError(const QString& text);
// Closes the error box (the program is ending).
void CloseErrorBox();

// Runs `work`; a StationError or any other exception is shown in the error box instead of
// leaving the entry point. False when it failed.
bool RunGuarded(const std::function<void()>& work);

// A slot that runs `f` through RunGuarded, for connect(): no exception crosses a signal.
// Like a plain functor slot, `f` may take all of the signal's arguments, the first or none.
template <class F>
auto Guarded(F f) {
    return [f = std::move(f)](auto&&... args) {
        RunGuarded([&] {
            if constexpr (std::is_invocable_v<const F&, decltype(args)...>) {
                f(args...);
            } else if constexpr (std::is_invocable_v<const F&>) {
                f();
            } else {
                auto first = [&f](auto&& a, auto&&...) { f(a); };
                first(args...);
            }
        });
    };
}
