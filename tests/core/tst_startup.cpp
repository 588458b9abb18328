/*
 * A test object with no test slots, run through QARN_TEST_MAIN.
 */
#include "CoreTestSupport.h"
class tst_X : public QObject { Q_OBJECT };
QARN_TEST_MAIN(tst_X)
#include "tst_startup.moc"
