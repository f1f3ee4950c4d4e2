/*
 * Defines the one counter record that all threads share, starting at zero.
 */
#include "server/session/SessionStatistics.h"

SessionStatisticsRecord SessionStatistics {};
