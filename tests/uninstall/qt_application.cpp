/*
 * Leaves the set-up of Qt for these tests to one shared macro.
 */
#include "support/qt_test_application.h"

SN_QT_TEST_APPLICATION();
