#!/bin/sh
set -eu

^!
