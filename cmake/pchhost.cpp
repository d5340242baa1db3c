// The one source of a precompiled-header host library: the header is
// compiled for the targets that reuse it; this file adds nothing.
