#!/usr/bin/perl
use strict;
use warnings;

=head1 NAME

timetable - prints the next departures

=cut

my %fares = (adult => 4.50, child => 0);
my @times = qw(06:10 07:45 09:30);
foreach my $t (@times) {
    print "departure at $t\n" if $t gt '07:00';   # later ones only
}
my $count = scalar @times;
die "no departures" unless $count;
