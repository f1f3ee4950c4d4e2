/*
 * Defines the shared text; the included extern declaration gives the const array external linkage.
 */
#include "server/text/ServerString.h"

const char ServerString[] = "Lintrawen HTTPd version 1.0 :: https://lintrawen.example/httpd/";
