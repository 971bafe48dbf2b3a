#pragma once
#include <QMetaObject>
#include <QObject>
#include <functional>

#include "console/push_listener.h"

namespace sn::console::gui {

// An acknowledged push whose event is applied on the GUI thread (the thread of `context`),
// after the acknowledgement has gone back.
template <class M>
void AddPushOnGui(PushDispatch& dispatch, QObject* context, std::function<void(const M&)> apply) {
  dispatch.AddAcknowledged<M>([context, apply = std::move(apply)](M message) {
    QMetaObject::invokeMethod(
        context, [apply, message = std::move(message)] { apply(message); }, Qt::QueuedConnection);
  });
}

}  // namespace sn::console::gui
