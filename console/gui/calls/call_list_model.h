#pragma once
#include <QAbstractTableModel>

#include "console/calls/call_list.h"
#include "console/session/session.h"

namespace sn::console::gui {

// The grid's view of the call list: the cells, the row colours, the header texts with one
// arrow per sort key, and the comment column as the only editable one.
class CallListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  CallListModel(CallList& list, const Session& session, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // After any change of the list's rows, keys or selection.
  void Refresh();

 signals:
  // The operator changed the comment of `row`.
  void commentEdited(int row);

 private:
  CallList& list_;
  const Session& session_;
};

}  // namespace sn::console::gui
