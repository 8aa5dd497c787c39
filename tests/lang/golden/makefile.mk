# Builds the timetable tool.
CC ?= cc
CFLAGS += -O2 -Wall
OBJS := main.o fares.o timetable.o

.PHONY: all clean

all: timetable

timetable: $(OBJS)
	$(CC) $(CFLAGS) -o $@ $^

%.o: %.c timetable.h
	$(CC) $(CFLAGS) -c $< -o $@

ifeq ($(DEBUG),1)
CFLAGS += -g
endif

clean:
	rm -f timetable $(OBJS)
