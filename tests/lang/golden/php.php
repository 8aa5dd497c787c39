<!DOCTYPE html>
<html>
<head><title><?php echo htmlspecialchars($title); ?></title></head>
<body>
<?php
// list the departures
$times = array("06:10", "07:45", '09:30');
foreach ($times as $i => $t) {
    /* every other row is shaded */
    $class = $i % 2 ? "odd" : "even";
    echo "<p class=\"$class\">$t</p>\n";
}
?>
<p>Total: <?= count($times) ?> departures</p>
</body>
</html>
