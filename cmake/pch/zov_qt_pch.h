// The precompiled header of the targets that use Qt's widgets (zov_use_qt):
// the project's common headers and the Qt headers those sources include.
#include "cmake/pch/zov_pch.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QString>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
