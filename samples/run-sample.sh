#!/bin/sh
echo "The sample file area is not bundled yet."
