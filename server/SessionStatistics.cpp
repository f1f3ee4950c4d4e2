#include "server/SessionStatistics.h"

// Static storage, so every counter starts at zero.
SessionStatisticsRecord SessionStatistics {};
