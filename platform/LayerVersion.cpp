// Every facility library of the layer is built with this file, so that each exists as a
// library while its own sources are still being written.
