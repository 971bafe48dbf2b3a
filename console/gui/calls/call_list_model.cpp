#include "console/gui/calls/call_list_model.h"

#include <QBrush>
#include <QColor>

#include "console/calls/statistics_report.h"
#include "console/gui/gui_text.h"

namespace sn::console::gui {
namespace {

const QColor kSelected(0xAA, 0xAA, 0xEB);
const QColor kListened(0xC0, 0xDC, 0xC0);
const QColor kPlain(0xFF, 0xFF, 0xFF);
constexpr int kFirstHeaderText = 85;

}  // namespace

CallListModel::CallListModel(CallList& list, const Session& session, QObject* parent)
    : QAbstractTableModel(parent), list_(list), session_(session) {}

int CallListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(list_.size());
}

int CallListModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return list_.reportMode ? kReportColumns : kCallColumns;
}

QVariant CallListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<size_t>(index.row()) >= list_.size()) return {};
  const CallRow& row = list_.row(static_cast<size_t>(index.row()));
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return Qs(row.cells[static_cast<size_t>(index.column())]);
    case Qt::BackgroundRole:
      if (list_.IsSelected(static_cast<size_t>(index.row()))) return QBrush(kSelected);
      if (list_.IsListened(row)) return QBrush(kListened);
      return QBrush(kPlain);
    case Qt::ForegroundRole:
      return QBrush(Qt::black);
    default:
      return {};
  }
}

QVariant CallListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= columnCount()) return {};
  QString text =
      list_.reportMode
          ? Qs(ReportHeaders(session_, list_.reportPerExtension)[static_cast<size_t>(section)])
          : Tx(session_, kFirstHeaderText + section);
  for (const SortKey& k : list_.sortKeys())
    if (k.column == section) text += k.ascending ? " ▲" : " ▼";
  return text;
}

Qt::ItemFlags CallListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == kColComment && !list_.reportMode) f |= Qt::ItemIsEditable;
  return f;
}

bool CallListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || index.column() != kColComment ||
      static_cast<size_t>(index.row()) >= list_.size())
    return false;
  std::string& cell = list_.row(static_cast<size_t>(index.row())).cells[kColComment];
  const std::string text = value.toString().toStdString();
  if (text == cell) return true;  // unchanged: nothing to send
  cell = text;
  emit dataChanged(index, index);
  emit commentEdited(index.row());
  return true;
}

void CallListModel::Refresh() {
  beginResetModel();
  endResetModel();
}

}  // namespace sn::console::gui
