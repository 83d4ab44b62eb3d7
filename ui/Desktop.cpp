/*
 * Keeps the installed window presenter in one atomic pointer, null until SetWindowPresenter stores
 * one.
 */
#include "ui/Desktop.h"

#include <atomic>

namespace ui {

namespace {
std::atomic<IWindowPresenter*> g_presenter{nullptr};
}

void SetWindowPresenter(IWindowPresenter* presenter) {
    g_presenter.store(presenter);
}

IWindowPresenter* GetWindowPresenter() {
    return g_presenter.load();
}

}  // namespace ui
